#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The JSON body the AI proxy may send with a 402 reply.
struct SmartProxyErrorResponse {
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<QString> upgradeUrl;

    bool operator==(const SmartProxyErrorResponse&) const = default;
};

// None when the body is not a JSON object or one of the three keys holds something other than a string.
std::optional<SmartProxyErrorResponse> decodeSmartProxyErrorResponse(const QByteArray& body);
