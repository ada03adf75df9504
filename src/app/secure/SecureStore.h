#pragma once

#include <QString>
#include <optional>

// Small secret strings kept under string keys. None of the operations throws or reports a result: a
// failure is logged by the store and reads as no value. Callable from any thread.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Stores the value under the key, replacing any earlier value.
    virtual void save(const QString& value, const QString& key) = 0;
    // The stored value, or none when there is none or it cannot be read.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Removes the value; a missing value counts as removed.
    virtual void deleteValue(const QString& key) = 0;
};

// The secure store mode this build was configured with: "dev" only in builds made with the CMake option
// VENDRIGAL_DEV_SECURE_STORE, else none.
std::optional<QString> configuredSecureStoreMode();
// Whether a mode selects the development store. Only the exact text "dev" does, and only in a build that
// contains the development store.
bool selectsDevelopmentSecureStore(const std::optional<QString>& mode);
// The program's store, the same object at every call: the desktop's secret store, or in a development
// build the development store.
SecureStore& makeSecureStore();
