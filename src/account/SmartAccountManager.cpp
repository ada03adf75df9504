/*
 * Keeps the sign-in session in two stores, the token in the secure store and the e-mail in the
 * user defaults. The coroutines wait for the secure store first, then change the e-mail and emit
 * sessionDidChange, so listeners that read back find the new values.
 */
#include "account/SmartAccountManager.h"

#include "secure/SecureStore.h"
#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"

#include <QCoro/QCoroFuture>

using platform::Log;
using platform::UserDefaults;

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

SmartAccountManager::SmartAccountManager(SecureStore& secureStore)
    : secureStore_(secureStore)
{
}

QCoro::Task<std::optional<QString>> SmartAccountManager::storedToken() const
{
    return secureStore_.read(key(tokenKey));
}

std::optional<QString> SmartAccountManager::storedEmail() const
{
    return UserDefaults::standard().string(key(emailKey));
}

QCoro::Task<bool> SmartAccountManager::saveSession(QString email, QString activationToken)
{
    // The token goes first because it decides whether someone is signed in; a refusal leaves the
    // old e-mail in place.
    if (!co_await secureStore_.save(activationToken, key(tokenKey))) {
        Log::line(QStringLiteral("[SmartAccount] Session not saved for ") + email
                  + QStringLiteral(": the token could not be stored"));
        co_return false;
    }
    const bool emailAccepted = UserDefaults::standard().set(key(emailKey), email);
    Q_EMIT sessionDidChange();
    Log::line(QStringLiteral("[SmartAccount] Session saved for ") + email);
    // The signal is already out when this wait begins, so a false result can still follow an
    // announced session.
    QFuture<bool> written = UserDefaults::standard().written();
    const bool emailWritten = co_await written;
    co_return emailAccepted && emailWritten;
}

void SmartAccountManager::updateEmail(const QString& email)
{
    UserDefaults::standard().set(key(emailKey), email);
    Q_EMIT sessionDidChange();
    Log::line(QStringLiteral("[SmartAccount] Email updated to ") + email);
}

QCoro::Task<bool> SmartAccountManager::signOut()
{
    // The outcome is only kept for the return value: the e-mail goes and the signal is sent even
    // when the removal failed.
    const bool removed = co_await secureStore_.deleteValue(key(tokenKey));
    UserDefaults::standard().remove(key(emailKey));
    Q_EMIT sessionDidChange();
    Log::line(QStringLiteral("[SmartAccount] Signed out"));
    co_return removed;
}
