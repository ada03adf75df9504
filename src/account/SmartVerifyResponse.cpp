/*
 * Reads the answer key by key through one JsonObjectReader. Its closing result() call turns the
 * filled struct and the error pointer into the return value, so it has to come last.
 */
#include "account/SmartVerifyResponse.h"

#include "common/JsonObjectReader.h"

std::optional<SmartVerifyResponse> smartVerifyResponseFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartVerifyResponse response;
    response.ok = reader.boolean(QStringLiteral("ok"));
    response.activationToken = reader.optionalString(QStringLiteral("activationToken"));
    response.email = reader.optionalString(QStringLiteral("email"));
    response.plan = reader.optionalString(QStringLiteral("plan"));
    response.message = reader.optionalString(QStringLiteral("message"));
    return reader.result(response, error);
}
