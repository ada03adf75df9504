/*
 * Decodes the answer to either step of an e-mail change; an absent ok stays empty, so callers can
 * tell it from false.
 */
#include "account/SmartEmailChangeResponse.h"

#include "common/JsonObjectReader.h"

std::optional<SmartEmailChangeResponse> smartEmailChangeResponseFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartEmailChangeResponse response;
    response.ok = reader.optionalBoolean(QStringLiteral("ok"));
    response.email = reader.optionalString(QStringLiteral("email"));
    response.error = reader.optionalString(QStringLiteral("error"));
    return reader.result(response, error);
}
