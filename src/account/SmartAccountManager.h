#pragma once

#include <QObject>
#include <QString>
#include <optional>

class SecureStore;

// The Smart account session: the bearer token in the secure store under "smartAccountToken" and the
// e-mail in the standard user defaults under "SmartAccountEmail". Signed in while a token is stored.
// Every writing operation announces the change through sessionDidChange, synchronously on the caller's
// thread (the main thread). The token is never logged; the e-mail is.
class SmartAccountManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* sessionDidChangeNotification = "VendrigalSmartAccountSessionDidChange";
    static constexpr const char* tokenKey = "smartAccountToken";
    static constexpr const char* emailKey = "SmartAccountEmail";

    // Made on first use, with the store of makeSecureStore().
    static SmartAccountManager& shared();
    explicit SmartAccountManager(SecureStore& secureStore);

    // The stored token exactly as saved (untrimmed); none when nothing is stored or it cannot be read.
    // Safe to call from any thread.
    std::optional<QString> storedToken() const;
    std::optional<QString> storedEmail() const;

    void saveSession(const QString& email, const QString& activationToken);
    // Replaces the e-mail only.
    void updateEmail(const QString& email);
    void signOut();

Q_SIGNALS:
    // "VendrigalSmartAccountSessionDidChange": once per saveSession, updateEmail and signOut, whether or
    // not the stored values changed.
    void sessionDidChange();

private:
    SecureStore& secureStore_;
};
