/*
 * Reads the optional strings of a proxy error body through one JsonObjectReader, whose result()
 * decides at the end whether the response stands.
 */
#include "smartfill/ai/SmartProxyErrorResponse.h"

#include "common/JsonObjectReader.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<SmartProxyErrorResponse> decodeSmartProxyErrorResponse(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Bytes that do not parse and a top-level array both reach the reader as JSON null.
    JsonObjectReader reader(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    SmartProxyErrorResponse response;
    response.error = reader.optionalString(QStringLiteral("error"));
    response.message = reader.optionalString(QStringLiteral("message"));
    response.upgradeUrl = reader.optionalString(QStringLiteral("upgradeUrl"));
    return reader.result(std::move(response), nullptr);
}
