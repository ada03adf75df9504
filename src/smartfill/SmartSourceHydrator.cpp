/*
 * Replaces the sources of a request by their current stored versions, fetching the page first
 * where one is needed. The list is refreshed before the selected source, which is then taken from
 * it where possible. Each source runs as a task of its own, and a fetched page is merged with the
 * stored identity before it goes to the store.
 */
#include "smartfill/SmartSourceHydrator.h"

#include "common/LogText.h"
#include "platform/runtime/Log.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "sources/pages/URLContentFetcher.h"

#include <vector>

using platform::Log;

SmartSourceHydrator::SmartSourceHydrator(SmartSourceManager& store, SmartSourceFetchCache& fetchCache)
    : store_(store)
    , fetchCache_(fetchCache)
{
}

QCoro::Task<SmartFillRequest> SmartSourceHydrator::hydrate(SmartFillRequest request)
{
    request.sources = co_await hydrateSources(request.sources);
    if (request.selectedSource) {
        const QUuid id = request.selectedSource->id;
        const auto same = std::find_if(request.sources.cbegin(), request.sources.cend(),
                                       [&](const SmartSource& source) { return source.id == id; });
        // Taking the refreshed entry with the same id spares a second fetch and keeps the selected
        // source equal to its entry in the list. A selected source outside the list is hydrated by
        // itself.
        if (same != request.sources.cend())
            request.selectedSource = *same;
        else
            request.selectedSource = co_await hydrateSource(*request.selectedSource);
    }
    co_return request;
}

QCoro::Task<QList<SmartSource>> SmartSourceHydrator::hydrateSources(QList<SmartSource> sources)
{
    // Every task starts at once and runs until its first wait, so the fetches run side by side; the
    // results are then taken in the sources' order.
    std::vector<QCoro::Task<SmartSource>> running;
    running.reserve(size_t(sources.size()));
    for (const SmartSource& source : sources)
        running.push_back(hydrateSource(source));
    for (qsizetype index = 0; index < sources.size(); ++index)
        sources[index] = co_await running[size_t(index)];
    co_return sources;
}

QCoro::Task<SmartSource> SmartSourceHydrator::hydrateSource(SmartSource source)
{
    // The store may hold newer content than the copy in the request; a source the store does not
    // know is used as the request carries it.
    const SmartSource version = store_.source(source.id).value_or(source);
    const std::optional<QUrl> url =
        URLContentFetcher::needsFetch(version) ? URLContentFetcher::fetchURL(version) : std::nullopt;
    if (!url)
        co_return version;

    const QString address = LogText::address(*url);
    Log::line(QStringLiteral("[SmartSourceHydrator] fetching URL before Smart Fill: ") + address);
    const std::optional<SmartSource> fetched = co_await fetchCache_.fetch(*url);
    if (!fetched) {
        Log::line(QStringLiteral("[SmartSourceHydrator] URL fetch failed; using stored source: ") + address);
        co_return version;
    }
    const SmartSource merged = sourceByPreservingIdentity(*fetched, version);
    // If the update gives back no source, the merged one still serves this request.
    co_return store_.updateContent(version.id, merged).value_or(merged);
}

SmartSource SmartSourceHydrator::sourceByPreservingIdentity(const SmartSource& fetched, const SmartSource& fallback)
{
    SmartSource merged = fetched;
    merged.id = fallback.id;
    merged.createdAt = fallback.createdAt;
    // The stored type wins over the fetched one unless it is unknown.
    merged.type = fallback.type == SmartSourceType::unknown ? fetched.type : fallback.type;
    if (!fetched.sourceURL)
        merged.sourceURL = fallback.sourceURL;
    return merged;
}
