/*
 * Keeps values in a named defaults suite under prefixed keys, and is compiled only when the
 * development store is switched on. The operations are coroutines, but none of them awaits
 * anything.
 */
#include "app/secure/DevSecureStore.h"

#if VENDRIGAL_DEV_SECURE_STORE

#include "platform/UserDefaults.h"

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::suite(QString::fromLatin1(DevSecureStore::suiteName));
}

QString storageKey(const QString& key)
{
    return QString::fromLatin1(DevSecureStore::prefix) + key;
}

} // namespace

DevSecureStore& DevSecureStore::shared()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static DevSecureStore* instance = new DevSecureStore();
    return *instance;
}

QCoro::Task<bool> DevSecureStore::save(QString value, QString key)
{
    // An unchanged value counts as saved without a write.
    if (defaults().string(storageKey(key)) == value)
        co_return true;
    co_return defaults().set(storageKey(key), value);
}

QCoro::Task<std::optional<QString>> DevSecureStore::read(QString key)
{
    co_return defaults().string(storageKey(key));
}

QCoro::Task<bool> DevSecureStore::deleteValue(QString key)
{
    co_return defaults().remove(storageKey(key));
}

#endif
