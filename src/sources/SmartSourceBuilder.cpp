/*
 * Builds sources from captured text or an address, and later fills a URL placeholder with its
 * page. A caller can ask standaloneURL whether a text is really one address, store the result of
 * urlPlaceholder, and then pass that source's id to fetchPlaceholderContent, which finds the
 * placeholder by it.
 */
#include "sources/SmartSourceBuilder.h"

#include "common/GraphemeText.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "sources/LinkDetector.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"

#include <QUuid>

namespace {

constexpr qsizetype previewLength = 180;
// A lone address may carry a short label ("Docs: https://…"), not a sentence.
constexpr qsizetype maxTextBesideAddress = 11;

QString absoluteAddress(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

SmartSource SmartSourceBuilder::textSource(const QString& normalized)
{
    QString preview = SmartSourceManager::normalizeRawText(normalized);
    // Line breaks become spaces before the cut, so the preview stays on one line; rawText keeps
    // them.
    preview.replace(u'\n', u' ').replace(u'\r', u' ');

    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = SmartSourceType::text;
    source.title = SmartSourceManager::makeTitle(normalized);
    source.preview = GraphemeText::truncated(preview, previewLength);
    source.rawText = normalized;
    source.createdAt = platform::clock().now();
    return source;
}

SmartSource SmartSourceBuilder::urlPlaceholder(const QUrl& url)
{
    const QString address = absoluteAddress(url);
    const QString host = url.host();

    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = SmartSourceType::url;
    // A URL without a host is titled with its full address.
    source.title = host.isEmpty() ? address : QString(host).remove(QStringLiteral("www."));
    source.preview = address;
    source.rawText = QStringLiteral("Source URL: ") + address + QStringLiteral("\n\nURL content has not been fetched yet.");
    source.sourceURL = address;
    source.createdAt = platform::clock().now();
    return source;
}

std::optional<QUrl> SmartSourceBuilder::standaloneURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QList<DetectedLink> links = LinkDetector::links(trimmed);
    if (links.size() != 1)
        return std::nullopt;
    const DetectedLink& link = links.first();
    // The link's offsets count from the trimmed text, so it must be removed from a copy of that,
    // not of text.
    const QString remainder = QString(trimmed).remove(link.start, link.length).trimmed();

    // A bare host passes, since LinkDetector gave it http; e-mail and ftp links are turned down.
    const QString scheme = link.url.scheme().toLower();
    if (!link.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || link.url.host().isEmpty())
        return std::nullopt;
    if (GraphemeText::count(remainder) > maxTextBesideAddress)
        return std::nullopt;
    return link.url;
}

// The parameters are taken by value because the coroutine still uses them after it resumes.
QCoro::Task<> SmartSourceBuilder::fetchPlaceholderContent(SmartSourceServices sources, QUrl url, QUuid placeholderID,
                                                          QString logTag)
{
    const std::optional<SmartSource> fetched = co_await sources.fetchCache.fetch(url);
    if (!fetched) {
        platform::Log::line(logTag + QStringLiteral("Background URL fetch failed; placeholder URL source was kept."));
        co_return;
    }
    // The title is requested after the content is in the store, and only if updateContent returned
    // true and a requestTitle callback is set.
    if (sources.store.updateContent(placeholderID, *fetched) && sources.requestTitle)
        sources.requestTitle(placeholderID);
}
