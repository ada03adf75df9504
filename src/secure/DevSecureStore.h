#pragma once

#if VENDRIGAL_DEV_SECURE_STORE

#include "secure/SecureStore.h"

// The development store: values in the clear in the user-defaults suite "com.user.Vendrigal.dev",
// under "dev.vendrigal.secure." followed by the key. It exists only in builds configured with
// VENDRIGAL_DEV_SECURE_STORE. No logging; the tasks finish at once (no keyring is asked).
class DevSecureStore final : public SecureStore {
public:
    static constexpr const char* suiteName = "com.user.Vendrigal.dev";
    static constexpr const char* prefix = "dev.vendrigal.secure.";

    QCoro::Task<bool> save(QString value, QString key) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> deleteValue(QString key) override;
};

#endif
