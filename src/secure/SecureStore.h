#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Small secret strings kept under string keys. The operations never throw: a failure is logged by the
// store, reads as no value, and a save or removal reports it in its result. They never block the
// caller: the desktop's keyring is asked on the store's own thread, and the task resumes on the
// thread that awaits it, which must run a Qt event loop (the GUI thread in the program). The
// arguments are taken by value, so that the caller's temporaries may go before the task ends.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Stores the value under the key, replacing any earlier value. True once the value is stored (or
    // was stored already); false when the store refused it.
    virtual QCoro::Task<bool> save(QString value, QString key) = 0;
    // The stored value, or none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Removes the value. True once it is gone (a missing value counts as removed); false when the store
    // failed to remove it.
    virtual QCoro::Task<bool> deleteValue(QString key) = 0;
};

// The secure store mode this build was configured with: "dev" only in builds made with the CMake option
// VENDRIGAL_DEV_SECURE_STORE, else none.
std::optional<QString> configuredSecureStoreMode();
// Whether a mode selects the development store. Only the exact text "dev" does, and only in a build that
// contains the development store.
bool selectsDevelopmentSecureStore(const std::optional<QString>& mode);
// The program's store, made at the first call and the same object at every later one: the desktop's
// secret store, or in a development build the development store.
SecureStore& makeSecureStore();
