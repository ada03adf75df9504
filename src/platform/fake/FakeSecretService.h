#pragma once

#include "platform/SecretService.h"
#include "platform/fake/Recorder.h"
#include "platform/Clock.h"

#include <QStringList>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::fake {

// An in-memory secret store. Every call is recorded as "secret lookup <service> <account>" (store,
// remove likewise; never the secret); a test can make the next calls of one kind fail, or hold every
// call until it lets them go (a keyring that waits for the user to unlock it).
class FakeSecretService final : public SecretService {
public:
    enum class Call { lookup, store, remove };

    FakeSecretService(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    SecretResult lookup(const QString& service, const QString& account) override;
    SecretResult store(const QString& service, const QString& account, const QByteArray& secret) override;
    SecretResult remove(const QString& service, const QString& account) override;

    // Calls of this kind fail with the code until failures are cleared.
    void failCalls(Call call, int errorCode, const QString& message);
    void clearFailures();
    // While held, each call waits before it does anything; releasing lets the waiting calls go on.
    void holdCalls();
    void releaseCalls();
    // How many calls are waiting while held.
    int heldCallCount() const;
    // Direct access to the items, as another program would have left them.
    void setItem(const QString& service, const QString& account, const QByteArray& secret);
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    // The recorded descriptions of the calls so far.
    QStringList calls() const;

private:
    std::optional<SecretResult> failureFor(Call call) const;
    void record(const char* what, const QString& service, const QString& account);
    void waitWhileHeld();

    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::map<std::pair<QString, QString>, QByteArray> items_;
    std::map<Call, SecretResult> failures_;
    QStringList calls_;
    mutable std::mutex holdMutex_;
    std::condition_variable released_;
    bool holding_ = false;
    int heldCalls_ = 0;
};

} // namespace platform::fake
