#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The account service's answer to a billing portal request, and its error body.
struct SmartBillingPortalResponse {
    // The address of the billing portal page.
    std::optional<QString> url;
    // A text for the user.
    std::optional<QString> error;

    bool operator==(const SmartBillingPortalResponse&) const = default;
};

// Both keys are optional strings (missing or null: none); another type fails the decode.
std::optional<SmartBillingPortalResponse> smartBillingPortalResponseFromJson(const QJsonValue& json,
                                                                             QString* error = nullptr);
