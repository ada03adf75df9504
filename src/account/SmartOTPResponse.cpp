/*
 * Decodes the answer to a code request; an ok of false still decodes, since only a missing or
 * mistyped key fails.
 */
#include "account/SmartOTPResponse.h"

#include "common/JsonObjectReader.h"

std::optional<SmartOTPResponse> smartOTPResponseFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartOTPResponse response;
    response.ok = reader.boolean(QStringLiteral("ok"));
    response.message = reader.optionalString(QStringLiteral("message"));
    return reader.result(response, error);
}
