#include "sources/pages/URLContentFetcher.h"

#include "common/SecretRedaction.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "sources/pages/PageWorkPool.h"
#include "sources/SmartSourceManager.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

using platform::Log;

namespace {

const QByteArray userAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Safari/605.1.15");
const QByteArray acceptTypes = QByteArrayLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
const QByteArray acceptLanguages = QByteArrayLiteral("ja,en-US;q=0.9,en;q=0.8");

// Deleted once control is back in the event loop: the reply may still be inside its own signal.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// One network access for every page fetch, made on first use on the main thread and kept: making and
// ending one per fetch would start and then wait for a network thread each time.
QNetworkAccessManager& pageNetwork()
{
    static auto* network = new QNetworkAccessManager;
    return *network;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QUrl> parsedAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

QByteArray mediaType(const QByteArray& contentType)
{
    return contentType.split(';').first().trimmed().toLower();
}

// Pages are read as HTML, XHTML or plain text; a body that names no type is tried as a page too.
bool isReadableType(const QByteArray& contentType)
{
    const QByteArray type = mediaType(contentType);
    return type.isEmpty() || type == "text/html" || type == "application/xhtml+xml" || type == "text/plain";
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// How many redirects one fetch follows, as browsers do.
constexpr int maxRedirects = 10;

// What one hop of a fetch may hold open at once: its connection and the socket of its name lookup.
constexpr int descriptorsPerHop = 2;

QNetworkRequest pageRequest(const QUrl& url, const PageFetchLimits& limits)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limits.transferTimeout.count()));
    // The connection is closed once its reply is done rather than kept for two minutes: a chain of
    // redirects across many ports would otherwise hold a descriptor for each.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    // Redirects are followed here, one hop at a time, each target checked first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Accept", acceptTypes);
    request.setRawHeader("Accept-Language", acceptLanguages);
    return request;
}

void fail(const QString& reason)
{
    Log::line(QStringLiteral("URLContentFetcher failed: ") + reason);
}

// One download with its checks: the type and size of the body, and the time left of the whole fetch. A
// failed check records why and aborts the reply.
class PageDownload {
public:
    PageDownload(QNetworkReply* reply, const PageFetchLimits& limits, const QDeadlineTimer& deadline)
        : reply_(reply)
        , limits_(limits)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &context_, [this] { onHeaders(); });
        QObject::connect(reply, &QNetworkReply::readyRead, &context_, [this] { read(); });
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
            refuse(QStringLiteral("the page took longer than %1 s").arg(limits_.overallTimeout.count() / 1000.0));
        });
        timer_.start(std::max<qint64>(0, deadline.remainingTime()));
    }

    // After the reply finished: the address it redirects to, when it is a redirect to follow.
    std::optional<QUrl> redirectTarget() const
    {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QVariant target = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (refusal_ || !status.isValid() || status.toInt() < 300 || status.toInt() > 399 || !target.isValid())
            return std::nullopt;
        const QUrl next = reply_->url().resolved(target.toUrl());
        // A redirect to anything but a web address ends the fetch at the redirect itself.
        if (!isWebAddress(next))
            return std::nullopt;
        return next;
    }

    // After the reply finished: the body, or none after the log line that says why.
    std::optional<QByteArray> result()
    {
        timer_.stop();
        read();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (refusal_)
            fail(*refusal_);
        else if (status.isValid() && !isSuccess(status.toInt()))
            fail(QStringLiteral("non-2xx response"));
        else if (reply_->error() != QNetworkReply::NoError)
            // Qt's text may quote the address, with a password the user captured in it.
            fail(SecretRedaction::redacted(reply_->errorString(), reply_->url().password(), QStringLiteral("[password]")));
        else if (!status.isValid())
            fail(QStringLiteral("non-2xx response"));
        else
            return body_;
        return std::nullopt;
    }

    QByteArray contentType() const { return reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray(); }

private:
    void onHeaders()
    {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || !isSuccess(status.toInt()))
            return;
        if (!isReadableType(contentType()))
            refuse(QStringLiteral("not a web page (") + QString::fromLatin1(mediaType(contentType())) + QStringLiteral(")"));
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes)
            tooLarge();
    }

    void read()
    {
        if (refusal_)
            return;
        body_ += reply_->readAll();
        if (body_.size() > limits_.maxBodyBytes)
            tooLarge();
    }

    void tooLarge() { refuse(QStringLiteral("the page is larger than %1 bytes").arg(limits_.maxBodyBytes)); }

    void refuse(const QString& reason)
    {
        if (refusal_)
            return;
        refusal_ = reason;
        body_.clear();
        // Aborting finishes the reply at once, which resumes the waiting fetch; not from inside a signal
        // of the reply.
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply* reply_;
    PageFetchLimits limits_;
    // Ends the connections to the reply with this object.
    QObject context_;
    QTimer timer_;
    QByteArray body_;
    std::optional<QString> refusal_;
};

struct Download {
    QByteArray body;
    QByteArray contentType;
};

// The page at the address, following up to ten redirects to web addresses, each hop with room for its
// descriptors; none after the log line that says why.
QCoro::Task<std::optional<Download>> download(QUrl url, PageFetchLimits limits, platform::DescriptorBudget& descriptors)
{
    const QDeadlineTimer deadline(limits.overallTimeout);
    for (int hop = 0;; ++hop) {
        const std::optional<platform::DescriptorBudget::Grant> room = descriptors.take(descriptorsPerHop);
        if (!room) {
            fail(QStringLiteral("no file descriptor is free for the page (") + descriptors.shortage() + u')');
            co_return std::nullopt;
        }
        std::unique_ptr<QNetworkReply, DeleteLater> reply(pageNetwork().get(pageRequest(url, limits)));
        PageDownload page(reply.get(), limits, deadline);
        co_await qCoro(reply.get()).waitForFinished();
        const std::optional<QUrl> next = page.redirectTarget();
        if (!next) {
            const std::optional<QByteArray> body = page.result();
            if (!body)
                co_return std::nullopt;
            co_return Download{*body, page.contentType()};
        }
        if (hop == maxRedirects) {
            fail(QStringLiteral("more than %1 redirects").arg(maxRedirects));
            co_return std::nullopt;
        }
        url = *next;
    }
}

} // namespace

QCoro::Task<std::optional<SmartSource>> URLContentFetcher::fetchSmartSource(QUrl url,
                                                                           platform::DescriptorBudget& descriptors,
                                                                           PageWorkPool& pages, PageFetchLimits limits)
{
    if (!isWebAddress(url)) {
        fail(QStringLiteral("only http and https addresses are fetched"));
        co_return std::nullopt;
    }
    const std::optional<Download> page = co_await download(url, limits, descriptors);
    if (!page)
        co_return std::nullopt;
    if (!isReadableType(page->contentType)) {
        fail(QStringLiteral("not a web page (") + QString::fromLatin1(mediaType(page->contentType)) + QStringLiteral(")"));
        co_return std::nullopt;
    }
    // Named first: see common/Coroutines.h on lambdas inside co_await.
    const QFuture<PageReading> reading = pages.read(url, page->body, page->contentType, platform::clock().now());
    const PageReading read = co_await reading;
    if (!read.abandoned.isEmpty()) {
        fail(read.abandoned);
        co_return std::nullopt;
    }
    if (!read.page) {
        fail(QStringLiteral("could not decode HTML"));
        co_return std::nullopt;
    }
    Log::line(QStringLiteral("URLContentFetcher fetched: title=") + read.page->source.title
              + QStringLiteral(", structuredLines=") + QString::number(read.page->structuredLineCount)
              + QStringLiteral(", rawTextChars=") + QString::number(read.page->rawTextCharacters));
    co_return read.page->source;
}

bool URLContentFetcher::needsFetch(const SmartSource& source)
{
    return source.type == SmartSourceType::url && fetchURL(source)
        && !SmartSourceManager::normalizeRawText(source.rawText).toLower().contains(QLatin1String("page title:"));
}

std::optional<QUrl> URLContentFetcher::fetchURL(const SmartSource& source)
{
    if (source.sourceURL) {
        if (auto url = parsedAddress(source.sourceURL->trimmed()))
            return url;
    }
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    const QLatin1String label("source url:");
    for (const QString& rawLine : source.rawText.split(lineBreaks)) {
        const QString line = rawLine.trimmed();
        if (!line.toLower().startsWith(label))
            continue;
        if (auto url = parsedAddress(line.mid(label.size()).trimmed()))
            return url;
    }
    return std::nullopt;
}
