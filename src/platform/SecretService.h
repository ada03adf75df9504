#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The answer of the desktop's secret store to one call.
struct SecretResult {
    enum class Outcome { success, notFound, failure };

    Outcome outcome = Outcome::success;
    // The store's own error code and message when the call failed; they never hold a secret.
    int errorCode = 0;
    QString errorMessage;
    // The secret a successful lookup found.
    std::optional<QByteArray> secret;

    bool operator==(const SecretResult&) const = default;
};

// The desktop's secret store (the Secret Service on Linux): one item per service and account pair.
// The calls block until the store answers; callers make them from one thread at a time.
class SecretService {
public:
    virtual ~SecretService() = default;
    // success with the secret, notFound, or failure.
    virtual SecretResult lookup(const QString& service, const QString& account) = 0;
    // Creates the item, or replaces the secret of the existing one.
    virtual SecretResult store(const QString& service, const QString& account, const QByteArray& secret) = 0;
    // notFound when there was no item.
    virtual SecretResult remove(const QString& service, const QString& account) = 0;
};

// The installed platform's secret service (see Platform.h).
SecretService& secrets();

} // namespace platform
