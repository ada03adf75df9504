#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class SecureStore;

// The Smart account session: the bearer token in the secure store under "smartAccountToken" and the
// e-mail in the standard user defaults under "SmartAccountEmail". Signed in while a token is stored.
// The token is reached through the secure store's tasks, so no operation blocks the GUI thread; the
// tasks resume on the thread that awaits them (the main thread for the writing operations). A change
// is announced through sessionDidChange once the stores have answered. The token is never logged; the
// e-mail is.
class SmartAccountManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* sessionDidChangeNotification = "VendrigalSmartAccountSessionDidChange";
    static constexpr const char* tokenKey = "smartAccountToken";
    static constexpr const char* emailKey = "SmartAccountEmail";

    explicit SmartAccountManager(SecureStore& secureStore);

    // The stored token exactly as saved (untrimmed); none when nothing is stored or it cannot be read.
    // May be awaited on any thread that runs a Qt event loop.
    QCoro::Task<std::optional<QString>> storedToken() const;
    // Read from the user defaults at once.
    std::optional<QString> storedEmail() const;

    // Stores the token, then the e-mail, announces and logs; true once both are stored. When the secure
    // store refuses the token, nothing else happens (no e-mail, no announcement: the session did not
    // change) and the result is false.
    QCoro::Task<bool> saveSession(QString email, QString activationToken);
    // Replaces the e-mail only.
    void updateEmail(const QString& email);
    // Removes the token and the e-mail, announces and logs in every case; false when the secure store
    // failed to remove the token (it then still counts as removed for the rest of the run).
    QCoro::Task<bool> signOut();

Q_SIGNALS:
    // "VendrigalSmartAccountSessionDidChange": once per stored saveSession, every updateEmail and every
    // signOut, whether or not the stored values changed.
    void sessionDidChange();

private:
    SecureStore& secureStore_;
};
