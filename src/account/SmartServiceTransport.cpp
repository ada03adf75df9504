#include "account/SmartServiceTransport.h"

#include "common/Cancelled.h"
#include "common/GraphemeText.h"
#include "common/SecretRedaction.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

namespace {

constexpr qsizetype loggableTextLimit = 4096;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Qt reports an HTTP error status as a reply error from 200 up; the codes below, and the two protocol
// failures, mean the exchange itself broke (even when a status line had already arrived).
bool isStatusError(QNetworkReply::NetworkError code)
{
    return code >= QNetworkReply::ContentAccessDenied && code != QNetworkReply::ProtocolUnknownError
        && code != QNetworkReply::ProtocolFailure;
}

} // namespace

SmartServiceTransportError::SmartServiceTransportError(QNetworkReply::NetworkError code, const QString& description)
    : DescribedError(description)
    , code_(code)
{
}

QCoro::Task<SmartServiceResponse> SmartServiceTransport::send(QNetworkAccessManager& network, QNetworkRequest request,
                                                              QByteArray method, QByteArray body,
                                                              std::chrono::milliseconds timeout)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.sendCustomRequest(request, method, body));
    // The reply is this call's own: the manager's end aborts it (the call ends with Cancelled) instead of
    // deleting it under the wait. The watch ends with the call, the reply itself only later.
    reply->setParent(nullptr);
    bool managerGone = false;
    QObject watch;
    QObject::connect(&network, &QObject::destroyed, &watch, [&managerGone, &reply] {
        managerGone = true;
        reply->abort();
    });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(timeout);
    co_await reply.get();

    if (managerGone)
        throw Cancelled();
    if (timedOut)
        throw SmartServiceTransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        throw SmartServiceTransportError(reply->error(),
                                         QStringLiteral("The service redirected the request to another address; the "
                                                        "redirect was not followed."));
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error()))
        throw SmartServiceTransportError(reply->error(), reply->errorString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    co_return SmartServiceResponse{status.isValid() ? status.toInt() : 0, reply->readAll()};
}

QString SmartServiceTransport::loggableText(const QString& text, const QString& token)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString safe = SecretRedaction::redacted(text, token);
    safe.replace(lineBreaks, QStringLiteral(" "));
    return GraphemeText::truncated(safe, loggableTextLimit);
}

QString SmartServiceTransport::loggableBody(const QByteArray& body, const QString& token)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : loggableText(text, token);
}
