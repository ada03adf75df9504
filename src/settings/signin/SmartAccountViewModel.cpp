/*
 * Runs the sign-in as a state machine: requestOTP asks for a code, verifyOTP submits it,
 * finishSignIn stores the session, and the public fields are set before changed is emitted. The
 * waiting is done in coroutines, which carry numbers to judge a late answer by. latestRequest_
 * grows with each request, Back and sign-out, and decides whether a sent code or a failure is
 * shown. codeAttempt_ does not grow with a verification, and decides whether a successful one is
 * shown.
 */
#include "settings/signin/SmartAccountViewModel.h"

#include "common/Coroutines.h"
#include "account/SmartAccountAPIClient.h"
#include "account/SmartAccountAPIError.h"
#include "settings/account/SmartAccountSession.h"

#include <QPointer>

namespace {

const QString couldNotSave = QStringLiteral("Your sign-in could not be saved. Please try again.");

} // namespace

SmartAccountViewModel::SmartAccountViewModel(SmartAccountAPIClient& client, SmartAccountSession& session, QObject* parent)
    : QObject(parent)
    , client_(client)
    , session_(session)
{
    // The session may be loaded already or only later, so the start state is tried both now and on
    // each change; started_ turns the calls after the first successful one into no-ops.
    connect(&session_, &SmartAccountSession::changed, this, [this] { startFromSession(); });
    startFromSession();
}

void SmartAccountViewModel::startFromSession()
{
    if (started_ || !session_.isLoaded())
        return;
    started_ = true;
    // If the user acted before the session was read, the window keeps what that action led to.
    if (!touched_ && session_.isSignedIn()) {
        showSignedIn(session_.email());
        Q_EMIT changed();
    }
}

// The pointer must not be null, as rethrowing a null one is undefined. The callers here meet this:
// they pass it only when no answer was stored, which means the catch block has set it.
QString SmartAccountViewModel::userFacingMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SmartAccountAPIError& failure) {
        switch (failure.kind()) {
        case SmartAccountAPIError::Kind::networkError:
            return QStringLiteral("Network error. Please check your connection.");
        case SmartAccountAPIError::Kind::serverError:
            // 429 is the HTTP status for too many requests.
            return failure.status() == 429 ? QStringLiteral("Too many attempts. Please try again later.")
                                           : QStringLiteral("Server error. Please try again.");
        case SmartAccountAPIError::Kind::otpFailed:
            return failure.message();
        case SmartAccountAPIError::Kind::invalidURL:
        case SmartAccountAPIError::Kind::invalidResponse:
            return failure.description();
        }
    } catch (...) {
    }
    return QStringLiteral("An error occurred. Please try again.");
}

void SmartAccountViewModel::setEmail(const QString& text)
{
    email = text;
    Q_EMIT changed();
}

void SmartAccountViewModel::setOTPCode(const QString& text)
{
    otpCode = text;
    Q_EMIT changed();
}

quint64 SmartAccountViewModel::startRequest()
{
    touched_ = true;
    return ++latestRequest_;
}

void SmartAccountViewModel::requestOTP()
{
    const QString address = email.trimmed();
    if (address.isEmpty()) {
        errorMessage = QStringLiteral("Please enter your email.");
        Q_EMIT changed();
        return;
    }
    errorMessage.reset();
    statusMessage.reset();
    state = SmartAccountState::sendingOTP;
    // From here on, a verification still running for the previous code no longer changes the
    // window.
    ++codeAttempt_;
    const quint64 request = startRequest();
    Q_EMIT changed();
    startDetached(runRequestOTP(address, request), QStringLiteral("SmartAccountViewModel"));
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references to the caller's locals would dangle.
QCoro::Task<> SmartAccountViewModel::runRequestOTP(QString address, quint64 request)
{
    QPointer<SmartAccountViewModel> guard(this);
    std::optional<SmartOTPResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await client_.requestOTP(address);
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the wait, so guard is tested before any member is
    // read.
    if (!guard || request != latestRequest_)
        co_return;
    if (answer && answer->ok) {
        state = SmartAccountState::otpSent;
    } else {
        errorMessage = answer ? answer->message.value_or(QStringLiteral("Could not send code.")) : userFacingMessage(failure);
        state = SmartAccountState::signedOut;
    }
    Q_EMIT changed();
}

void SmartAccountViewModel::verifyOTP()
{
    const QString code = otpCode.trimmed();
    if (code.isEmpty()) {
        errorMessage = QStringLiteral("Please enter the verification code.");
        Q_EMIT changed();
        return;
    }
    errorMessage.reset();
    state = SmartAccountState::verifying;
    const quint64 request = startRequest();
    Q_EMIT changed();
    startDetached(runVerifyOTP(email.trimmed(), code, request, codeAttempt_), QStringLiteral("SmartAccountViewModel"));
}

QCoro::Task<> SmartAccountViewModel::runVerifyOTP(QString address, QString code, quint64 request, quint64 attempt)
{
    QPointer<SmartAccountViewModel> guard(this);
    std::optional<SmartVerifyResponse> answer;
    std::exception_ptr failure;
    try {
        answer = co_await client_.verifyOTP(address, code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    // Success is handled before the check for a newer request, so a stale answer still gets its
    // session stored. An ok without a token counts as a refusal.
    if (answer && answer->ok && answer->activationToken) {
        // A session the service issued is kept, whichever request it answers.
        co_await finishSignIn(answer->email.value_or(address.toLower()), *answer->activationToken, request, attempt);
        co_return;
    }
    // A refusal shows only for the newest request, and never over a sign-in that just succeeded.
    if (request != latestRequest_ || state == SmartAccountState::signedIn)
        co_return;
    errorMessage = answer ? answer->message.value_or(QStringLiteral("Invalid code.")) : userFacingMessage(failure);
    state = SmartAccountState::otpSent;
    Q_EMIT changed();
}

// Two numbers are needed. Pressing Verify twice for one code gives requests 2 and 3 but the same
// attempt 1, so a success of request 2 still signs the window in. After a resend the attempt is 2,
// and a late success of attempt 1 is stored without touching the window.
QCoro::Task<> SmartAccountViewModel::finishSignIn(QString sessionEmail, QString token, quint64 request, quint64 attempt)
{
    QPointer<SmartAccountViewModel> guard(this);
    const bool saved = co_await session_.saveSession(sessionEmail, token);
    if (!guard)
        co_return;
    if (!saved) {
        if (request != latestRequest_)
            co_return;
        // Without a stored token the user is not signed in, whatever the service said.
        errorMessage = couldNotSave;
        state = SmartAccountState::signedOut;
        Q_EMIT changed();
        co_return;
    }
    // The user asked for another code or went back meanwhile: the session stays, the window stays.
    if (attempt != codeAttempt_)
        co_return;
    showSignedIn(sessionEmail);
    otpCode.clear();
    email.clear();
    errorMessage.reset();
    statusMessage.reset();
    Q_EMIT changed();
}

// Emits nothing; the callers emit changed once their other fields are set too.
void SmartAccountViewModel::showSignedIn(const std::optional<QString>& address)
{
    state = SmartAccountState::signedIn;
    signedInEmail = address;
}

void SmartAccountViewModel::signOut()
{
    // Raising both numbers keeps any answer still on its way from changing the signed-out window.
    ++codeAttempt_;
    startRequest();
    session_.signOut();
    state = SmartAccountState::signedOut;
    signedInEmail.reset();
    email.clear();
    otpCode.clear();
    errorMessage.reset();
    statusMessage = QStringLiteral("Signed Out");
    Q_EMIT changed();
    Q_EMIT signedOut();
}

void SmartAccountViewModel::resendOTP()
{
    otpCode.clear();
    errorMessage.reset();
    statusMessage.reset();
    // Reads the address again from email, which the code step leaves in place, and shows the
    // e-mail step until the new code is sent.
    requestOTP();
}

void SmartAccountViewModel::backToEmail()
{
    ++codeAttempt_;
    // No request follows; the new number only makes a pending one stale. The e-mail text is kept
    // so the user can correct it.
    startRequest();
    state = SmartAccountState::signedOut;
    otpCode.clear();
    errorMessage.reset();
    statusMessage.reset();
    Q_EMIT changed();
}

void SmartAccountViewModel::synchronizeWithSession()
{
    if (session_.isSignedIn()) {
        // Without a stored session, only a signed-in state is reset below; a code step in progress
        // stays as it is.
        showSignedIn(session_.email());
    } else if (state == SmartAccountState::signedIn) {
        state = SmartAccountState::signedOut;
        signedInEmail.reset();
    }
    errorMessage.reset();
    statusMessage.reset();
    Q_EMIT changed();
}
