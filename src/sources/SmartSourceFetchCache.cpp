#include "sources/SmartSourceFetchCache.h"

#include "common/Coroutines.h"

#include <QCoro/QCoroFuture>
#include <QScopeGuard>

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
    startDetached(run(key, url, std::move(promise)), QStringLiteral("SmartSourceFetchCache"));
    return page;
}

QCoro::Task<> SmartSourceFetchCache::run(QString key, QUrl url, PagePromise promise)
{
    const std::weak_ptr<int> alive = lifetime_;
    std::optional<SmartSource> page;
    // Every caller waiting for this address gets an answer, no page when the fetch throws.
    const auto handOver = qScopeGuard([&] {
        if (!alive.expired())
            inFlight_.remove(key);
        promise.addResult(page);
        promise.finish();
    });
    page = co_await fetchPage(url);
}
