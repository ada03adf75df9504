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
    static DevSecureStore* instance = new DevSecureStore();
    return *instance;
}

void DevSecureStore::save(const QString& value, const QString& key)
{
    if (defaults().string(storageKey(key)) == value)
        return;
    defaults().set(storageKey(key), value);
}

std::optional<QString> DevSecureStore::read(const QString& key)
{
    return defaults().string(storageKey(key));
}

void DevSecureStore::deleteValue(const QString& key)
{
    defaults().remove(storageKey(key));
}

#endif
