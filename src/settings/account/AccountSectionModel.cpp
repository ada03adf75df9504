/*
 * Holds the state that the account cards draw and carries out their actions against the session
 * and the API client. An action reads the token, raises a busy flag, clears the last error, emits
 * changed() and starts a detached coroutine; the coroutine awaits the client, lowers the flag,
 * stores the result or an error message and emits changed() again. Each coroutine carries the
 * session generation it started with and drops its answer if the session has moved on meanwhile.
 * The text methods turn the same state into display strings, with placeholders while details are
 * missing.
 */
#include "settings/account/AccountSectionModel.h"

#include "common/Coroutines.h"
#include "platform/Workspace.h"
#include "account/SmartAccountAPIClient.h"
#include "account/SmartAccountAPIError.h"
#include "settings/account/SmartAccountSession.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString unavailable = QStringLiteral("Unavailable");
const QString couldNotLoad = QStringLiteral("Could not load account details. Please try again.");

// Addresses are sent trimmed and in lower case, so the code request and its confirmation agree
// even if the user changes case or spacing between them.
QString normalizedAddress(const QString& text)
{
    return text.trimmed().toLower();
}

} // namespace

AccountSectionModel::AccountSectionModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , collaborators_(std::move(collaborators))
{
    connect(&collaborators_.session, &SmartAccountSession::changed, this, [this] { sessionChanged(); });
}

bool AccountSectionModel::hasToken() const
{
    return collaborators_.session.isSignedIn();
}

std::optional<QString> AccountSectionModel::storedEmail() const
{
    return collaborators_.session.email();
}

// Drops everything that belonged to the earlier session, then loads again. With no token left, the
// load only clears the state and announces it, so this serves sign-in and sign-out alike.
void AccountSectionModel::sessionChanged()
{
    smartAccountInfo.reset();
    resetSmartEmailChange();
    // Calls for the earlier session are dropped when they answer; their flags go with them.
    isOpeningBillingPortal = false;
    isLoadingSmartAccount = false;
    loadSmartAccountInfo(true);
}

// Without a token it clears details, error and loading flag and makes no request. With one, it
// starts a request unless details are held or on their way; force skips that test. Held details
// stay in place during a forced load, so the cards keep showing them until the answer comes.
void AccountSectionModel::loadSmartAccountInfo(bool force)
{
    const std::optional<QString> token = collaborators_.session.token();
    if (!token) {
        smartAccountInfo.reset();
        smartAccountError.reset();
        isLoadingSmartAccount = false;
        Q_EMIT changed();
        return;
    }
    if (!force && (smartAccountInfo || isLoadingSmartAccount))
        return;
    isLoadingSmartAccount = true;
    smartAccountError.reset();
    Q_EMIT changed();
    // The generation is read together with the token, so the coroutine can tell later whether its
    // answer still belongs to the current session.
    startDetached(runLoad(*token, collaborators_.session.generation()), QStringLiteral("AccountSectionModel"));
}

// The token is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's local would dangle after the first suspension.
QCoro::Task<> AccountSectionModel::runLoad(QString token, quint64 generation)
{
    // The model may be destroyed while the request is under way. The guard is tested before any
    // member is touched, and the short-circuit in the condition below keeps collaborators_ from
    // being read through a dead object.
    QPointer<AccountSectionModel> guard(this);
    std::optional<SmartAccountInfo> info;
    std::exception_ptr failure;
    try {
        info = co_await collaborators_.client.accountInfo(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || generation != collaborators_.session.generation())
        co_return;
    isLoadingSmartAccount = false;
    if (info) {
        smartAccountInfo = info;
        smartAccountError.reset();
    } else {
        // A failed refresh sets the error but keeps the details from an earlier load.
        smartAccountError = smartAccountMessage(failure);
    }
    Q_EMIT changed();
}

// Returns the form to its closed, empty state and lowers both of its busy flags, so it serves
// Cancel, a finished change and a change of session.
void AccountSectionModel::resetSmartEmailChange()
{
    isChangingSmartEmail = false;
    didRequestSmartEmailCode = false;
    isRequestingSmartEmailCode = false;
    isConfirmingSmartEmailChange = false;
    pendingSmartEmail.clear();
    smartEmailChangeCode.clear();
    Q_EMIT changed();
}

// Ends the session first, so that the signedOut callback and the redraws that follow already find
// it signed out. The sign-in window is asked for last, once the old account's state has been
// cleared and announced.
void AccountSectionModel::signOutSmartAccount(bool openSignIn)
{
    collaborators_.session.signOut();
    if (collaborators_.signedOut)
        collaborators_.signedOut();
    smartAccountInfo.reset();
    smartAccountError.reset();
    resetSmartEmailChange();
    isLoadingSmartAccount = false;
    isOpeningBillingPortal = false;
    Q_EMIT changed();
    if (openSignIn && collaborators_.showSignIn)
        collaborators_.showSignIn();
}

void AccountSectionModel::openSignIn()
{
    if (collaborators_.showSignIn)
        collaborators_.showSignIn();
}

// Fetches a portal address from the client for the current token and opens it in
// runBillingPortal(). Without a token nothing happens and no flag is raised.
void AccountSectionModel::openBillingPortal()
{
    const std::optional<QString> token = collaborators_.session.token();
    if (!token)
        return;
    isOpeningBillingPortal = true;
    smartAccountError.reset();
    Q_EMIT changed();
    startDetached(runBillingPortal(*token, collaborators_.session.generation()), QStringLiteral("AccountSectionModel"));
}

QCoro::Task<> AccountSectionModel::runBillingPortal(QString token, quint64 generation)
{
    QPointer<AccountSectionModel> guard(this);
    std::optional<QUrl> url;
    std::exception_ptr failure;
    try {
        url = co_await collaborators_.client.billingPortalURL(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || generation != collaborators_.session.generation())
        co_return;
    isOpeningBillingPortal = false;
    // The address comes from a server answer, so it has to pass the Workspace check before it is
    // opened. A refused address and a failed call both end as an error message.
    if (url && platform::Workspace::isOpenable(*url)) {
        collaborators_.openURL(*url);
    } else {
        // An address the browser should not open is no usable answer.
        smartAccountError = url ? SmartAccountAPIError::invalidResponse().description() : smartAccountMessage(failure);
    }
    Q_EMIT changed();
}

// Prefills the form with the loaded address, else the stored one, else nothing, and clears an old
// error so that it is not taken for a result of the new change.
void AccountSectionModel::beginSmartEmailChange()
{
    pendingSmartEmail = smartAccountInfo ? smartAccountInfo->email : storedEmail().value_or(QString());
    smartAccountError.reset();
    isChangingSmartEmail = true;
    Q_EMIT changed();
}

void AccountSectionModel::setPendingSmartEmail(const QString& text)
{
    pendingSmartEmail = text;
    // The signal makes the card re-evaluate whether its send button is enabled after each
    // keystroke.
    Q_EMIT changed();
}

void AccountSectionModel::setSmartEmailChangeCode(const QString& text)
{
    smartEmailChangeCode = text;
    Q_EMIT changed();
}

// Does nothing without a token or with a blank address. The address is normalised once here and
// passed along, so edits made during the call do not alter what is sent.
void AccountSectionModel::requestSmartEmailCode()
{
    const std::optional<QString> token = collaborators_.session.token();
    const QString address = normalizedAddress(pendingSmartEmail);
    if (!token || address.isEmpty())
        return;
    isRequestingSmartEmailCode = true;
    smartAccountError.reset();
    Q_EMIT changed();
    startDetached(runRequestEmailCode(*token, address, collaborators_.session.generation()),
                  QStringLiteral("AccountSectionModel"));
}

QCoro::Task<> AccountSectionModel::runRequestEmailCode(QString token, QString address, quint64 generation)
{
    QPointer<AccountSectionModel> guard(this);
    std::exception_ptr failure;
    try {
        co_await collaborators_.client.requestEmailChange(token, address);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || generation != collaborators_.session.generation())
        co_return;
    isRequestingSmartEmailCode = false;
    if (failure) {
        smartAccountError = smartAccountMessage(failure);
    } else {
        // On success the field takes the address that was actually sent, and any code typed
        // earlier is cleared because a new one has been requested. On failure the user's input
        // stays for another try.
        pendingSmartEmail = address;
        didRequestSmartEmailCode = true;
        smartEmailChangeCode.clear();
    }
    Q_EMIT changed();
}

// Needs a token, an address and a code that are not blank. The code is trimmed, so spaces pasted
// around it do no harm, but its case is kept.
void AccountSectionModel::confirmSmartEmailChange()
{
    const std::optional<QString> token = collaborators_.session.token();
    const QString address = normalizedAddress(pendingSmartEmail);
    const QString code = smartEmailChangeCode.trimmed();
    if (!token || address.isEmpty() || code.isEmpty())
        return;
    isConfirmingSmartEmailChange = true;
    smartAccountError.reset();
    Q_EMIT changed();
    startDetached(runConfirmEmailChange(*token, address, code, collaborators_.session.generation()),
                  QStringLiteral("AccountSectionModel"));
}

QCoro::Task<> AccountSectionModel::runConfirmEmailChange(QString token, QString address, QString code, quint64 generation)
{
    QPointer<AccountSectionModel> guard(this);
    std::optional<QString> confirmed;
    std::exception_ptr failure;
    try {
        confirmed = co_await collaborators_.client.confirmEmailChange(token, address, code);
    } catch (...) {
        failure = std::current_exception();
    }
    // A confirmation for an earlier session must not rename the current one.
    if (!guard || generation != collaborators_.session.generation())
        co_return;
    if (!confirmed) {
        isConfirmingSmartEmailChange = false;
        smartAccountError = smartAccountMessage(failure);
        Q_EMIT changed();
        co_return;
    }
    // The address from the server's answer is stored, not the typed one. Dropping the details
    // afterwards makes emailLine() fall back to this stored address until the forced reload
    // answers.
    collaborators_.session.updateEmail(*confirmed);
    resetSmartEmailChange();
    smartAccountInfo.reset();
    isConfirmingSmartEmailChange = false;
    loadSmartAccountInfo(true);
}

// Stands in for a value that is not there. An error takes precedence over loading, and with
// neither the result is still "Unavailable".
QString AccountSectionModel::billingPlaceholder() const
{
    if (smartAccountError)
        return unavailable;
    return isLoadingSmartAccount ? QStringLiteral("Loading...") : unavailable;
}

QString AccountSectionModel::billingHeaderTitle() const
{
    if (smartAccountInfo)
        return smartAccountInfo->planName;
    return hasToken() ? billingPlaceholder() : QStringLiteral("No Smart subscription connected");
}

QString AccountSectionModel::planText() const
{
    return smartAccountInfo ? smartAccountInfo->planName : billingPlaceholder();
}

QString AccountSectionModel::accountStatusText() const
{
    if (!smartAccountInfo)
        return billingPlaceholder();
    if (const auto& subscription = smartAccountInfo->subscription) {
        // A pending cancellation hides the subscription's own status: an active one that is due to
        // end reads "Cancels at period end", not "Active". An unset flag counts as false.
        if (subscription->cancelAtPeriodEnd.value_or(false))
            return QStringLiteral("Cancels at period end");
        return capitalized(subscription->status);
    }
    return capitalized(smartAccountInfo->status);
}

// With 120 credits used and a limit of 500 the text is "120 / 500"; without a limit it is just
// "120".
QString AccountSectionModel::creditUsageText() const
{
    if (!smartAccountInfo)
        return billingPlaceholder();
    const QString used = QString::number(smartAccountInfo->usedCredits);
    if (!smartAccountInfo->creditLimit)
        return used;
    return used + QStringLiteral(" / ") + QString::number(*smartAccountInfo->creditLimit);
}

QString AccountSectionModel::resetDateText() const
{
    // Details without a reset date give the placeholder too, so during a refresh this can read
    // "Loading..." while the other values stay.
    if (!smartAccountInfo || !smartAccountInfo->nextResetAt)
        return billingPlaceholder();
    return displayDate(*smartAccountInfo->nextResetAt).value_or(unavailable);
}

QString AccountSectionModel::emailLine(const QString& fallback) const
{
    if (smartAccountInfo)
        return smartAccountInfo->email;
    return storedEmail().value_or(fallback);
}

// Accepts only a full date and time with whole seconds and a zone; fractional seconds or a missing
// zone give no value. The validity test then catches what the pattern lets through, such as month
// 13. The day shown is the local one: 23:30 UTC falls on the next day in a zone two hours ahead.
std::optional<QString> AccountSectionModel::displayDate(const QString& text)
{
    static const QRegularExpression internetDateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!internetDateTime.match(text).hasMatch())
        return std::nullopt;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    if (!instant.isValid())
        return std::nullopt;
    return QLocale().toString(instant.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// Rethrows the stored exception to sort it by type, so the pointer must hold one; the callers fill
// it in their catch blocks. Anything other than a SmartAccountAPIError gets the general message.
QString AccountSectionModel::smartAccountMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SmartAccountAPIError& failure) {
        switch (failure.kind()) {
        case SmartAccountAPIError::Kind::networkError:
            return QStringLiteral("Network error. Please check your connection.");
        case SmartAccountAPIError::Kind::serverError:
            switch (failure.status()) {
            case 401:
                return QStringLiteral("Your Smart session is no longer valid. Please sign in again.");
            case 402:
                return QStringLiteral("This account does not have an active Smart subscription.");
            case 409:
                return QStringLiteral("That email is already used by another Smart account.");
            default:
                return couldNotLoad;
            }
        case SmartAccountAPIError::Kind::otpFailed:
        case SmartAccountAPIError::Kind::invalidURL:
        case SmartAccountAPIError::Kind::invalidResponse:
            return failure.description();
        }
    } catch (...) {
    }
    return couldNotLoad;
}

// Lower-cases the text, then raises the first character after each space: "PAST DUE" becomes "Past
// Due". Only spaces start a new word, so "past_due" becomes "Past_due".
QString AccountSectionModel::capitalized(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}
