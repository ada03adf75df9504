#include "secure/SecureStore.h"

#include "secure/DevSecureStore.h"
#include "secure/SecretServiceSecureStore.h"

std::optional<QString> configuredSecureStoreMode()
{
#if VENDRIGAL_DEV_SECURE_STORE
    return QStringLiteral("dev");
#else
    return std::nullopt;
#endif
}

bool selectsDevelopmentSecureStore(const std::optional<QString>& mode)
{
#if VENDRIGAL_DEV_SECURE_STORE
    return mode == QStringLiteral("dev");
#else
    Q_UNUSED(mode);
    return false;
#endif
}

SecureStore& makeSecureStore()
{
    // Made on first use and never destroyed: the keyring's cache, or the development suite, is one per process.
#if VENDRIGAL_DEV_SECURE_STORE
    if (selectsDevelopmentSecureStore(configuredSecureStoreMode())) {
        static auto* development = new DevSecureStore;
        return *development;
    }
#endif
    static auto* keyring = new SecretServiceSecureStore;
    return *keyring;
}
