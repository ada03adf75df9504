#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The account service's answer to a request for a sign-in code.
struct SmartOTPResponse {
    bool ok = false;
    std::optional<QString> message;

    bool operator==(const SmartOTPResponse&) const = default;
};

// "ok" is a required Boolean, "message" an optional string (missing or null: none); other keys are
// ignored. Any other shape gives none and, when asked, the reason.
std::optional<SmartOTPResponse> smartOTPResponseFromJson(const QJsonValue& json, QString* error = nullptr);
