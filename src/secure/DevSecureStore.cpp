/*
 * Keeps each value as a string in one user-defaults suite, under a prefixed key. Changes go to the
 * defaults first, and the task then reports the outcome of the written() future.
 */
#include "secure/DevSecureStore.h"

#if VENDRIGAL_DEV_SECURE_STORE

#include "platform/storage/UserDefaults.h"

#include <QCoro/QCoroFuture>

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::suite(QString::fromLatin1(DevSecureStore::suiteName));
}

QString storageKey(const QString& key)
{
    // The key "token" becomes "dev.vendrigal.secure.token".
    return QString::fromLatin1(DevSecureStore::prefix) + key;
}

} // namespace

QCoro::Task<bool> DevSecureStore::save(QString value, QString key)
{
    // An unchanged value counts as saved, without another write.
    if (defaults().string(storageKey(key)) == value)
        co_return true;
    if (!defaults().set(storageKey(key), value))
        co_return false;
    QFuture<bool> written = defaults().written();
    co_return co_await written;
}

QCoro::Task<std::optional<QString>> DevSecureStore::read(QString key)
{
    co_return defaults().string(storageKey(key));
}

QCoro::Task<bool> DevSecureStore::deleteValue(QString key)
{
    // When the removal is refused, there is no write to wait for.
    if (!defaults().remove(storageKey(key)))
        co_return false;
    QFuture<bool> written = defaults().written();
    co_return co_await written;
}

#endif
