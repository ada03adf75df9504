/*
 * Decodes the billing portal answer; with both keys optional, an empty object succeeds and the
 * caller must check for a url.
 */
#include "account/SmartBillingPortalResponse.h"

#include "common/JsonObjectReader.h"

std::optional<SmartBillingPortalResponse> smartBillingPortalResponseFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartBillingPortalResponse response;
    response.url = reader.optionalString(QStringLiteral("url"));
    response.error = reader.optionalString(QStringLiteral("error"));
    return reader.result(response, error);
}
