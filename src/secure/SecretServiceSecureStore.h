#pragma once

#include "secure/SecureStore.h"
#include "platform/runtime/SerialQueue.h"

#include <map>
#include <set>

// Secrets as items of the desktop's secret store (service "com.vendrigal.secure", the key as account),
// behind an in-memory cache: within one run each key is read from the store at most once, and saving
// an unchanged value touches nothing. Every operation runs on the store's own worker thread, in the
// order the operations were called; the caller's task waits for it without blocking its thread. Every
// access is logged with the key, never with the value.
class SecretServiceSecureStore final : public SecureStore {
public:
    static constexpr const char* service = "com.vendrigal.secure";
    static constexpr const char* queueLabel = "com.vendrigal.securestore";

    SecretServiceSecureStore();

    QCoro::Task<bool> save(QString value, QString key) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> deleteValue(QString key) override;

private:
    // The operations' work, on the worker thread.
    std::optional<QString> readOnWorker(const QString& key);
    bool saveOnWorker(const QString& value, const QString& key);
    bool deleteOnWorker(const QString& key);
    // Asks the secret store and records what it said; a failed read is not recorded, so the next read
    // asks again.
    std::optional<QString> directRead(const QString& key);
    void setCached(const QString& key, const QString& value);

    // Touched on the worker thread only.
    std::map<QString, QString> cache_;
    std::set<QString> cacheLoaded_;
    platform::SerialQueue queue_;
};
