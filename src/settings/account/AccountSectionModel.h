#pragma once

#include "account/SmartAccountInfo.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

class SmartAccountAPIClient;
class SmartAccountSession;

// The state and actions of the settings window's Account and Billing cards: the account details of the
// signed-in session, the billing portal and the two-step e-mail change. Calls run as tasks on the main
// thread; an answer that arrives after the session changed (a sign-out, another sign-in) is dropped.
// Nothing here is stored; `changed` tells the cards to draw again.
class AccountSectionModel : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        SmartAccountAPIClient& client;
        SmartAccountSession& session;
        // Opens the sign-in window.
        std::function<void()> showSignIn;
        // Reports a sign-out made here (the settings window's signedOut()).
        std::function<void()> signedOut;
        // Opens an http or https address in the browser.
        std::function<void(const QUrl&)> openURL;
    };

    explicit AccountSectionModel(Collaborators collaborators, QObject* parent = nullptr);

    std::optional<SmartAccountInfo> smartAccountInfo;
    bool isLoadingSmartAccount = false;
    bool isOpeningBillingPortal = false;
    std::optional<QString> smartAccountError;
    bool isChangingSmartEmail = false;
    QString pendingSmartEmail;
    QString smartEmailChangeCode;
    bool didRequestSmartEmailCode = false;
    bool isRequestingSmartEmailCode = false;
    bool isConfirmingSmartEmailChange = false;

    // Signed in while the session holds a token, whatever its text.
    bool hasToken() const;
    std::optional<QString> storedEmail() const;

    // Fetches the account details, unless some are held or on their way and the load is not forced.
    void loadSmartAccountInfo(bool force);
    void resetSmartEmailChange();
    void signOutSmartAccount(bool openSignIn);
    // "Sign In": opens the sign-in window.
    void openSignIn();
    void openBillingPortal();
    // "Change Email": opens the form with the current address.
    void beginSmartEmailChange();
    void requestSmartEmailCode();
    void confirmSmartEmailChange();
    void setPendingSmartEmail(const QString& text);
    void setSmartEmailChangeCode(const QString& text);

    // The cards' texts.
    QString billingPlaceholder() const;
    QString billingHeaderTitle() const;
    QString planText() const;
    QString accountStatusText() const;
    QString creditUsageText() const;
    QString resetDateText() const;
    // The account's e-mail, else the stored one, else `fallback`.
    QString emailLine(const QString& fallback) const;

    // An internet date and time ("2026-02-01T09:30:00Z", no fractions of a second) as a medium date in
    // the user's locale and time zone; none when the text is not of that form.
    static std::optional<QString> displayDate(const QString& text);
    // An error row's text for a failed call.
    static QString smartAccountMessage(const std::exception_ptr& error);
    // Every word's first letter in upper case, the others in lower case ("past_due plan" gives
    // "Past_due Plan").
    static QString capitalized(const QString& text);

Q_SIGNALS:
    void changed();

private:
    void sessionChanged();
    QCoro::Task<> runLoad(QString token, quint64 generation);
    QCoro::Task<> runBillingPortal(QString token, quint64 generation);
    QCoro::Task<> runRequestEmailCode(QString token, QString address, quint64 generation);
    QCoro::Task<> runConfirmEmailChange(QString token, QString address, QString code, quint64 generation);

    Collaborators collaborators_;
};
