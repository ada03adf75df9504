#pragma once

#include "settings/signin/SmartAccountState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class SmartAccountAPIClient;
class SmartAccountSession;

// The sign-in window's state and actions: request a code for an e-mail address, verify it, store the
// session, sign out. The requests run as tasks and apply their outcome on the main thread; `changed`
// tells the view to draw again.
//
// The stored session is read from the windows' copy (SmartAccountSession), so nothing waits for the
// keyring while the window is drawn or shown; the state follows it only when the view model is made
// and at synchronizeWithSession. Only the newest request's outcome is shown; a successful verification
// always keeps its session, and shows it unless the user has moved on to another code meanwhile.
class SmartAccountViewModel : public QObject {
    Q_OBJECT

public:
    SmartAccountViewModel(SmartAccountAPIClient& client, SmartAccountSession& session, QObject* parent = nullptr);

    SmartAccountState state = SmartAccountState::signedOut;
    // The fields' texts, as typed.
    QString email;
    QString otpCode;
    // The orange error line and the green status line.
    std::optional<QString> errorMessage;
    std::optional<QString> statusMessage;
    // The address shown while signed in.
    std::optional<QString> signedInEmail;

    // The five actions; each returns at once.
    void requestOTP();
    void verifyOTP();
    void signOut();
    void resendOTP();
    void backToEmail();

    // The text fields' edits.
    void setEmail(const QString& text);
    void setOTPCode(const QString& text);

    // Brings the state in line with the stored session (signed in while a token is stored; a signed-in
    // state without one goes back to the e-mail step) and clears both message lines.
    void synchronizeWithSession();

    // The error line's text for a failed request.
    static QString userFacingMessage(const std::exception_ptr& error);

Q_SIGNALS:
    void changed();
    // At the end of signOut().
    void signedOut();

private:
    // The state the window starts in, once the session has first been read.
    void startFromSession();
    QCoro::Task<> runRequestOTP(QString address, quint64 request);
    QCoro::Task<> runVerifyOTP(QString address, QString code, quint64 request, quint64 attempt);
    QCoro::Task<> finishSignIn(QString sessionEmail, QString token, quint64 request, quint64 attempt);
    // Starts a request: a new number, which makes every earlier one stale for the display.
    quint64 startRequest();
    void showSignedIn(const std::optional<QString>& address);

    SmartAccountAPIClient& client_;
    SmartAccountSession& session_;
    bool started_ = false;
    quint64 latestRequest_ = 0;
    // Counts the code steps the user has entered: a new code request or Back starts another one, and a
    // verification of an earlier one no longer changes what the window shows.
    quint64 codeAttempt_ = 0;
    bool touched_ = false;
};
