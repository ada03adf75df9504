#include "settings/account/SmartAccountSession.h"

#include "account/SmartAccountManager.h"
#include "common/Coroutines.h"

#include <QPointer>

SmartAccountSession::SmartAccountSession(SmartAccountManager& manager, QObject* parent)
    : QObject(parent)
    , manager_(manager)
{
    connect(&manager_, &SmartAccountManager::sessionDidChange, this, [this] { startReload(); });
    startReload();
}

std::optional<QString> SmartAccountSession::email() const
{
    return manager_.storedEmail();
}

QCoro::Task<bool> SmartAccountSession::saveSession(QString email, QString token)
{
    QPointer<SmartAccountSession> guard(this);
    const bool saved = co_await manager_.saveSession(email, token);
    if (guard && saved)
        setToken(token);
    co_return saved;
}

void SmartAccountSession::signOut()
{
    setToken(std::nullopt);
    // A reading still under way may be from before; the removal's notification reads again.
    ++reads_;
    manager_.signOut();
}

void SmartAccountSession::updateEmail(const QString& email)
{
    manager_.updateEmail(email);
}

void SmartAccountSession::startReload()
{
    startDetached(reload(), QStringLiteral("SmartAccountSession"));
}

QCoro::Task<> SmartAccountSession::reload()
{
    QPointer<SmartAccountSession> guard(this);
    const quint64 read = ++reads_;
    const std::optional<QString> token = co_await manager_.storedToken();
    // When notifications come fast, the last reading decides.
    if (!guard || read != reads_)
        co_return;
    setToken(token);
    loaded_ = true;
    Q_EMIT changed();
}

void SmartAccountSession::setToken(const std::optional<QString>& token)
{
    // The reading after a save may come before or after the save's own update: only a new token is a
    // new session.
    if (token == token_)
        return;
    token_ = token;
    ++generation_;
}
