#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The account service's answer to both steps of an e-mail change, and their error bodies.
struct SmartEmailChangeResponse {
    std::optional<bool> ok;
    // The confirmed new address.
    std::optional<QString> email;
    // A text for the user.
    std::optional<QString> error;

    bool operator==(const SmartEmailChangeResponse&) const = default;
};

// Every key is optional (missing or null: none); a value of another type fails the decode.
std::optional<SmartEmailChangeResponse> smartEmailChangeResponseFromJson(const QJsonValue& json,
                                                                         QString* error = nullptr);
