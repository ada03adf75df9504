#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The account service's answer to a sign-in code check, and the error body of a refused check.
struct SmartVerifyResponse {
    bool ok = false;
    // The bearer token of the new session.
    std::optional<QString> activationToken;
    // The address the session belongs to.
    std::optional<QString> email;
    std::optional<QString> plan;
    // A text for the user.
    std::optional<QString> message;

    bool operator==(const SmartVerifyResponse&) const = default;
};

// "ok" is a required Boolean; the other keys are optional strings (missing or null: none).
std::optional<SmartVerifyResponse> smartVerifyResponseFromJson(const QJsonValue& json, QString* error = nullptr);
