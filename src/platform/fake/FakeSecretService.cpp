/*
 * Serves lookups, stores and removals from a map keyed by service and account. Each of the three
 * first passes waitWhileHeld(), then takes mutex_, records itself, and returns the failure set for
 * its kind, if there is one, before it touches the items. Holding has its own mutex and condition
 * variable, so a test can still read the calls or change items and failures while calls wait.
 */
#include "platform/fake/FakeSecretService.h"

namespace platform::fake {

FakeSecretService::FakeSecretService(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

// The caller must hold mutex_, which guards calls_.
void FakeSecretService::record(const char* what, const QString& service, const QString& account)
{
    // The three-argument arg() substitutes in one pass, so a "%2" inside a service name stays as
    // it is.
    const QString description = QStringLiteral("secret %1 %2 %3").arg(QLatin1String(what), service, account);
    calls_.append(description);
    recorder_->record(clock_->monotonic(), description);
}

std::optional<SecretResult> FakeSecretService::failureFor(Call call) const
{
    const auto it = failures_.find(call);
    if (it == failures_.end())
        return std::nullopt;
    return it->second;
}

SecretResult FakeSecretService::lookup(const QString& service, const QString& account)
{
    // Waiting comes before mutex_ is taken: a held call that kept the lock would block the test's
    // own setItem() or calls().
    waitWhileHeld();
    std::lock_guard lock(mutex_);
    record("lookup", service, account);
    if (auto failed = failureFor(Call::lookup))
        return *failed;
    SecretResult result;
    const auto it = items_.find({service, account});
    if (it == items_.end())
        result.outcome = SecretResult::Outcome::notFound;
    else
        result.secret = it->second;
    return result;
}

SecretResult FakeSecretService::store(const QString& service, const QString& account, const QByteArray& secret)
{
    waitWhileHeld();
    std::lock_guard lock(mutex_);
    record("store", service, account);
    // A failing store is recorded, but leaves an earlier secret in place.
    if (auto failed = failureFor(Call::store))
        return *failed;
    items_[{service, account}] = secret;
    return {};
}

SecretResult FakeSecretService::remove(const QString& service, const QString& account)
{
    waitWhileHeld();
    std::lock_guard lock(mutex_);
    record("remove", service, account);
    if (auto failed = failureFor(Call::remove))
        return *failed;
    SecretResult result;
    // erase() returns how many entries went, so 0 means there was no such item.
    if (items_.erase({service, account}) == 0)
        result.outcome = SecretResult::Outcome::notFound;
    return result;
}

void FakeSecretService::failCalls(Call call, int errorCode, const QString& message)
{
    std::lock_guard lock(mutex_);
    SecretResult failed;
    failed.outcome = SecretResult::Outcome::failure;
    failed.errorCode = errorCode;
    failed.errorMessage = message;
    // Replaces an earlier failure of the same kind; the other kinds are unaffected.
    failures_[call] = failed;
}

void FakeSecretService::waitWhileHeld()
{
    std::unique_lock lock(holdMutex_);
    if (!holding_)
        return;
    ++heldCalls_;
    // wait() gives up holdMutex_ while it sleeps, which lets releaseCalls() and heldCallCount()
    // take it. The condition sends a spurious wake-up back to waiting.
    released_.wait(lock, [this] { return !holding_; });
    --heldCalls_;
}

void FakeSecretService::holdCalls()
{
    std::lock_guard lock(holdMutex_);
    holding_ = true;
}

void FakeSecretService::releaseCalls()
{
    {
        std::lock_guard lock(holdMutex_);
        holding_ = false;
    }
    // Several calls may be waiting, so all are woken, after the lock is dropped so that they can
    // take it at once.
    released_.notify_all();
}

int FakeSecretService::heldCallCount() const
{
    std::lock_guard lock(holdMutex_);
    return heldCalls_;
}

void FakeSecretService::clearFailures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// Goes straight to the map: it is neither recorded nor held, and a failure set for stores does not
// apply.
void FakeSecretService::setItem(const QString& service, const QString& account, const QByteArray& secret)
{
    std::lock_guard lock(mutex_);
    items_[{service, account}] = secret;
}

std::optional<QByteArray> FakeSecretService::item(const QString& service, const QString& account) const
{
    std::lock_guard lock(mutex_);
    const auto it = items_.find({service, account});
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

QStringList FakeSecretService::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

} // namespace platform::fake
