#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The signed-in account as the account service reports it: plan, status and credit usage. The dates
// stay the service's own text.
struct SmartAccountInfo {
    struct Subscription {
        QString id;
        QString status;
        std::optional<bool> cancelAtPeriodEnd;
        std::optional<QString> currentPeriodEnd;

        bool operator==(const Subscription&) const = default;
    };

    QString email;
    QString plan;
    // The plan's display name.
    QString planName;
    // The account's status word.
    QString status;
    int usedCredits = 0;
    std::optional<int> creditLimit;
    std::optional<QString> periodStart;
    std::optional<QString> nextResetAt;
    std::optional<Subscription> subscription;

    bool operator==(const SmartAccountInfo&) const = default;
};

// Strict: the required keys must be there with their types; an optional key may be missing or null but
// not of another type, and a subscription present must itself decode. Other keys are ignored.
std::optional<SmartAccountInfo> smartAccountInfoFromJson(const QJsonValue& json, QString* error = nullptr);
