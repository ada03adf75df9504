#pragma once

#include "app/secure/SecureStore.h"
#include "common/SerialQueue.h"

#include <map>
#include <set>

// Secrets as items of the desktop's secret store (service "com.vendrigal.secure", the key as account),
// behind an in-memory cache: within one run each key is read from the store at most once, and saving
// an unchanged value touches nothing. Every operation runs on the store's own worker thread; the
// caller waits. Every access is logged with the key, never with the value.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char* service = "com.vendrigal.secure";
    static constexpr const char* queueLabel = "com.vendrigal.securestore";

    static KeychainSecureStore& shared();
    KeychainSecureStore();

    void save(const QString& value, const QString& key) override;
    std::optional<QString> read(const QString& key) override;
    void deleteValue(const QString& key) override;

private:
    std::optional<QString> readLocked(const QString& key);
    // Asks the secret store and records what it said; a failed read is not recorded, so the next read
    // asks again.
    std::optional<QString> directRead(const QString& key);
    void setCached(const QString& key, const QString& value);

    // Touched on the worker thread only.
    std::map<QString, QString> cache_;
    std::set<QString> cacheLoaded_;
    SerialQueue queue_;
};
