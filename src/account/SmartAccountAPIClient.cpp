/*
 * Makes the account service's HTTP calls as coroutines: sign-in by e-mailed code, account details,
 * the billing portal's address and the two steps of an e-mail change. Each public call builds its
 * body, awaits send(), checks that the status is 2xx and then turns the answer into a record, an
 * address or nothing. Failures travel as thrown SmartAccountAPIError values: send() throws when no
 * usable answer came, the calls when the service refused or its answer lacks what they need. The
 * calls share one network manager, one pair of time limits and the list of pending waits.
 */
#include "account/SmartAccountAPIClient.h"

#include "account/SmartServiceEndpoints.h"
#include "common/CallbackAwaiter.h"
#include "common/SecretRedaction.h"
#include "platform/runtime/Log.h"
#include "account/SmartAccountAPIError.h"
#include "account/SmartBillingPortalResponse.h"
#include "account/SmartEmailChangeResponse.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

using platform::Log;

namespace {

QString normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

// The bodies: JSON objects of strings, compact.
QByteArray emailBody(const QString& email)
{
    QJsonObject object;
    object.insert(QStringLiteral("email"), normalizedEmail(email));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The code is trimmed but keeps its case, so " 123456 " pasted with spaces is sent as "123456".
QByteArray emailCodeBody(const QString& email, const QString& otp)
{
    QJsonObject object;
    object.insert(QStringLiteral("email"), normalizedEmail(email));
    object.insert(QStringLiteral("otp"), otp.trimmed());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The body as UTF-8 text, or the empty text when it is not valid UTF-8.
QString bodyText(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder(body);
    return decoder.hasError() ? QString() : text;
}

// Undefined stands for "not JSON", an empty body included, which lets decodeOrThrow tell that case
// from JSON of the wrong shape.
QJsonValue parsedJson(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue::Undefined;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Decodes a successful answer; a body that does not decode fails the call as a network error, as any
// other failure to read the answer does.
template <typename Record, typename Decoder>
Record decodeOrThrow(const QByteArray& body, Decoder decode)
{
    QString reason = QStringLiteral("the answer is not JSON");
    const QJsonValue json = parsedJson(body);
    if (!json.isUndefined()) {
        if (std::optional<Record> record = decode(json, &reason))
            return *record;
    }
    throw SmartAccountAPIError::networkError(QStringLiteral("The data couldn't be read: ") + reason + QLatin1Char('.'));
}

// The "error" text of an e-mail change or billing answer, else the body's text; without the token the
// call carried, which the service may echo and the settings window would show.
template <typename Record, typename Decoder>
QString errorText(const QByteArray& body, Decoder decode, const QString& token)
{
    // A body that is not JSON reaches the decoder as Undefined; no reason is asked for, because
    // the body's own text is the fallback.
    const std::optional<Record> record = decode(parsedJson(body), nullptr);
    return SecretRedaction::redacted(record && record->error ? *record->error : bodyText(body), token);
}

// Names only the call and the status, as in "[SmartAccountAPI] Verify OTP failed: status=401"; the
// body stays out of the log.
QString statusLine(const char* what, int status)
{
    return QStringLiteral("[SmartAccountAPI] %1 failed: status=%2").arg(QLatin1String(what)).arg(status);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

SmartAccountAPIClient::SmartAccountAPIClient()
    : SmartAccountAPIClient(Timeouts{})
{
}

SmartAccountAPIClient::SmartAccountAPIClient(Timeouts timeouts)
    : timeouts_(timeouts)
    , network_(std::make_unique<QNetworkAccessManager>())
{
}

SmartAccountAPIClient::~SmartAccountAPIClient() = default;

// Sends one request and returns whatever status the service gave, so a 404 comes back as a
// Response and judging it is the caller's part. It throws only when the request cannot be made or
// no usable answer arrives. The parameters are taken by value because the coroutine outlives the
// caller's temporaries once it suspends.
QCoro::Task<SmartAccountAPIClient::Response> SmartAccountAPIClient::send(QString path, Method method,
                                                                         std::optional<QString> token,
                                                                         QByteArray body)
{
    const std::optional<QUrl> url = SmartServiceEndpoints::accountAPIURL(path);
    if (!url)
        throw SmartAccountAPIError::invalidURL();
    QNetworkRequest request(*url);
    // This limit is on a stall, a stretch in which no bytes move; the timer further down limits
    // the whole exchange, so a slow but steady trickle ends too.
    request.setTransferTimeout(int(timeouts_.request.count()));
    // The sign-in calls carry the e-mail and the code, and their answer the new token: they stay within
    // the service's origin as the calls with a token do.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (method == Method::post && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A URL that may not carry the token ends the call here, before anything is sent.
    if (token && !SmartServiceEndpoints::authorize(request, *token))
        throw SmartAccountAPIError::invalidURL();

    // The coroutine resumes inside the reply's own finished signal, so the reply must not be
    // deleted directly when this scope ends; deleteLater leaves that to the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        method == Method::get ? network_->get(request) : network_->post(request, body),
        [](QNetworkReply* r) { r->deleteLater(); });
    QPointer<QNetworkReply> guard(reply.get());
    // With the reply as its context the timer dies with it, and a reply that has already finished
    // is left alone.
    QTimer::singleShot(timeouts_.resource, reply.get(), [guard] {
        if (guard && guard->isRunning())
            guard->abort();
    });
    // Resumed from the reply's own signal, at once: a call still waiting when the client goes ends with
    // Cancelled before the client's network is taken down.
    QNetworkReply* const sent = reply.get();
    CallbackAwaiter<bool> finished(
        [sent](CallbackAwaiter<bool>::Deliver deliver) {
            QObject::connect(sent, &QNetworkReply::finished, sent, [deliver] { deliver(true); });
        },
        &waits_);
    co_await finished;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const bool refusedRedirect = error == QNetworkReply::InsecureRedirectError
                                 || error == QNetworkReply::TooManyRedirectsError;
    // Both limits end the reply by aborting it, which Qt reports as a cancelled operation. This
    // test comes before the one on the status because a limit can strike after the headers, when a
    // status is already known.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw SmartAccountAPIError::networkError(QStringLiteral("The request timed out."));
    // Qt sets an error for 4xx and 5xx answers as well, so the error alone does not decide: a 401
    // has a status and is returned with its body. A host that cannot be reached has no status and
    // throws; a refused redirect throws although it has one, such as 302.
    if (!status.isValid() || refusedRedirect) {
        if (error != QNetworkReply::NoError)
            throw SmartAccountAPIError::networkError(reply->errorString());
        throw SmartAccountAPIError::invalidResponse();
    }
    co_return Response{status.toInt(), reply->readAll()};
}

// A 2xx answer with ok=false is returned, not thrown, so the caller must look at ok as well as
// catch errors.
QCoro::Task<SmartOTPResponse> SmartAccountAPIClient::requestOTP(QString email)
{
    Log::line(QStringLiteral("[SmartAccountAPI] Requesting OTP for email"));
    const Response response = co_await send(QString::fromLatin1(requestOTPPath), Method::post, std::nullopt,
                                            emailBody(email));
    if (!isSuccess(response.status)) {
        Log::line(statusLine("Request OTP", response.status));
        throw SmartAccountAPIError::serverError(response.status, bodyText(response.body));
    }
    const auto answer = decodeOrThrow<SmartOTPResponse>(response.body, smartOTPResponseFromJson);
    Log::line(QStringLiteral("[SmartAccountAPI] Request OTP result: ok=") + Log::boolText(answer.ok));
    co_return answer;
}

QCoro::Task<SmartVerifyResponse> SmartAccountAPIClient::verifyOTP(QString email, QString otp)
{
    Log::line(QStringLiteral("[SmartAccountAPI] Verifying OTP"));
    const Response response = co_await send(
        QString::fromLatin1(verifyOTPPath), Method::post, std::nullopt,
        emailCodeBody(email, otp));
    if (!isSuccess(response.status)) {
        Log::line(statusLine("Verify OTP", response.status));
        // A refusal that carries a message becomes otpFailed with that wording; without one, the
        // status and the body's text go into a serverError.
        const std::optional<SmartVerifyResponse> refusal = smartVerifyResponseFromJson(parsedJson(response.body));
        if (refusal && refusal->message)
            throw SmartAccountAPIError::otpFailed(*refusal->message);
        throw SmartAccountAPIError::serverError(response.status, bodyText(response.body));
    }
    const auto answer = decodeOrThrow<SmartVerifyResponse>(response.body, smartVerifyResponseFromJson);
    Log::line(QStringLiteral("[SmartAccountAPI] Verify OTP result: ok=") + Log::boolText(answer.ok));
    co_return answer;
}

QCoro::Task<SmartAccountInfo> SmartAccountAPIClient::accountInfo(QString token)
{
    Log::line(QStringLiteral("[SmartAccountAPI] Fetching account info"));
    const Response response = co_await send(QString::fromLatin1(accountPath), Method::get, token, {});
    if (!isSuccess(response.status)) {
        Log::line(statusLine("Account info", response.status));
        // The token is still needed after the wait, to strike it from the body's text before that
        // text goes into the error.
        throw SmartAccountAPIError::serverError(response.status, SecretRedaction::redacted(bodyText(response.body), token));
    }
    co_return decodeOrThrow<SmartAccountInfo>(response.body, smartAccountInfoFromJson);
}

QCoro::Task<QUrl> SmartAccountAPIClient::billingPortalURL(QString token)
{
    Log::line(QStringLiteral("[SmartAccountAPI] Opening billing portal"));
    const Response response = co_await send(QString::fromLatin1(billingPortalPath), Method::post, token, {});
    if (!isSuccess(response.status)) {
        Log::line(statusLine("Billing portal", response.status));
        throw SmartAccountAPIError::serverError(
            response.status, errorText<SmartBillingPortalResponse>(response.body, smartBillingPortalResponseFromJson, token));
    }
    const auto answer = smartBillingPortalResponseFromJson(parsedJson(response.body));
    // Strict parsing refuses a malformed address, such as one with a stray "%", where the tolerant
    // mode would repair it. A missing address gives an empty QUrl, so both cases end in
    // invalidResponse.
    const QUrl url = answer && answer->url ? QUrl(*answer->url, QUrl::StrictMode) : QUrl();
    if (!url.isValid() || url.isEmpty())
        throw SmartAccountAPIError::invalidResponse();
    co_return url;
}

// The body of a successful answer is not read: finishing without an exception is the only sign
// that the request was accepted.
QCoro::Task<void> SmartAccountAPIClient::requestEmailChange(QString token, QString email)
{
    const Response response = co_await send(QString::fromLatin1(emailChangeRequestPath), Method::post, token,
                                            emailBody(email));
    if (!isSuccess(response.status))
        throw SmartAccountAPIError::serverError(
            response.status, errorText<SmartEmailChangeResponse>(response.body, smartEmailChangeResponseFromJson, token));
}

QCoro::Task<QString> SmartAccountAPIClient::confirmEmailChange(QString token, QString email, QString otp)
{
    const Response response = co_await send(
        QString::fromLatin1(emailChangeConfirmPath), Method::post, token,
        emailCodeBody(email, otp));
    if (!isSuccess(response.status))
        throw SmartAccountAPIError::serverError(
            response.status, errorText<SmartEmailChangeResponse>(response.body, smartEmailChangeResponseFromJson, token));
    // The address returned is the one the service reports, not the argument, so a success without
    // it counts as an invalid answer.
    const auto answer = smartEmailChangeResponseFromJson(parsedJson(response.body));
    if (!answer || !answer->email)
        throw SmartAccountAPIError::invalidResponse();
    co_return *answer->email;
}
