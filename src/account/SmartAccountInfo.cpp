/*
 * Decodes the account answer field by field through a JsonObjectReader, which gathers failures
 * while the struct fills up. Its result() then decides whether the caller gets the struct or none
 * with a reason. The nested subscription has a reader of its own, and its failure is handed to the
 * outer one.
 */
#include "account/SmartAccountInfo.h"

#include "common/JsonObjectReader.h"

namespace {

std::optional<SmartAccountInfo::Subscription> subscriptionFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartAccountInfo::Subscription subscription;
    subscription.id = reader.string(QStringLiteral("id"));
    subscription.status = reader.string(QStringLiteral("status"));
    subscription.cancelAtPeriodEnd = reader.optionalBoolean(QStringLiteral("cancelAtPeriodEnd"));
    subscription.currentPeriodEnd = reader.optionalString(QStringLiteral("currentPeriodEnd"));
    return reader.result(subscription, error);
}

} // namespace

std::optional<SmartAccountInfo> smartAccountInfoFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartAccountInfo info;
    info.email = reader.string(QStringLiteral("email"));
    info.plan = reader.string(QStringLiteral("plan"));
    info.planName = reader.string(QStringLiteral("planName"));
    info.status = reader.string(QStringLiteral("status"));
    info.usedCredits = reader.integer(QStringLiteral("usedCredits"));
    info.creditLimit = reader.optionalInteger(QStringLiteral("creditLimit"));
    info.periodStart = reader.optionalString(QStringLiteral("periodStart"));
    info.nextResetAt = reader.optionalString(QStringLiteral("nextResetAt"));
    // A missing or null subscription skips this block and is no error, so the field stays empty.
    if (const std::optional<QJsonValue> subscription = reader.optional(QStringLiteral("subscription"))) {
        QString reason;
        info.subscription = subscriptionFromJson(*subscription, &reason);
        // An empty result here means a broken subscription, not an absent one, so it must fail the
        // whole account. The prefix tells its "status" from the account's key of the same name.
        if (!info.subscription)
            reader.fail(QStringLiteral("key \"subscription\": ") + reason);
    }
    return reader.result(info, error);
}
