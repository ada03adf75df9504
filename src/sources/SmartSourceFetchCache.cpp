#include "sources/SmartSourceFetchCache.h"

#include "sources/pages/URLContentFetcher.h"

#include <QCoro/QCoroFuture>

SmartSourceFetchCache& SmartSourceFetchCache::shared()
{
    static SmartSourceFetchCache instance([](QUrl url) { return URLContentFetcher::fetchSmartSource(url); });
    return instance;
}

SmartSourceFetchCache::SmartSourceFetchCache(PageFetch fetchPage)
    : fetchPage(std::move(fetchPage))
{
}

QCoro::Task<std::optional<SmartSource>> SmartSourceFetchCache::fetch(QUrl url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    const auto running = inFlight_.constFind(key);
    const QFuture<std::optional<SmartSource>> page = running != inFlight_.constEnd() ? *running : start(key, url);
    co_return co_await page;
}

QFuture<std::optional<SmartSource>> SmartSourceFetchCache::start(const QString& key, const QUrl& url)
{
    PagePromise promise;
    promise.start();
    QFuture<std::optional<SmartSource>> page = promise.future();
    // Registered before the fetch starts, since a fetch may end without ever suspending.
    inFlight_.insert(key, page);
    run(key, url, std::move(promise));
    return page;
}

QCoro::Task<> SmartSourceFetchCache::run(QString key, QUrl url, PagePromise promise)
{
    const std::optional<SmartSource> page = co_await fetchPage(url);
    inFlight_.remove(key);
    promise.addResult(page);
    promise.finish();
}
