#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class SmartAccountManager;

// The settings and sign-in windows' copy of the stored Smart account session. The token lives in the
// keyring, which is never asked while a window is drawn: the copy is read when it is made and again
// after every session notification, and the windows' own sign-in and sign-out change it at once.
// `generation` grows whenever the token changes, so that an answer fetched for an earlier session can
// be told from one for the current session. Main thread only.
class SmartAccountSession : public QObject {
    Q_OBJECT

public:
    explicit SmartAccountSession(SmartAccountManager& manager, QObject* parent = nullptr);

    // Whether the first reading has ended.
    bool isLoaded() const { return loaded_; }
    // Signed in while a token is stored, whatever its text.
    bool isSignedIn() const { return token_.has_value(); }
    const std::optional<QString>& token() const { return token_; }
    // The stored e-mail, read from the settings file at each call.
    std::optional<QString> email() const;
    quint64 generation() const { return generation_; }

    // Stores a new session; false when the keyring refused the token (then nothing changed).
    QCoro::Task<bool> saveSession(QString email, QString token);
    // Ends the session at once for the windows; the keyring and the e-mail follow.
    void signOut();
    void updateEmail(const QString& email);

Q_SIGNALS:
    // After the first reading and after every session notification, once the copy is read again.
    void changed();

private:
    void startReload();
    QCoro::Task<> reload();
    void setToken(const std::optional<QString>& token);

    SmartAccountManager& manager_;
    std::optional<QString> token_;
    bool loaded_ = false;
    quint64 generation_ = 0;
    quint64 reads_ = 0;
};
