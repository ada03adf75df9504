#pragma once

#include "smartfill/model/SmartFillRequest.h"
#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QList>

class SmartSourceFetchCache;
class SmartSourceManager;

// Brings the sources of a Smart Fill request up to date before the AI reads them: each source is taken
// in its stored form, and a URL source whose page text is still missing is fetched (all at once, through
// the fetch cache) and written back into the store. A failed fetch keeps the stored source. Main thread
// only.
class SmartSourceHydrator {
public:
    SmartSourceHydrator(SmartSourceManager& store, SmartSourceFetchCache& fetchCache);

    // The request with refreshed sources and selected source, every other field unchanged. Never fails.
    QCoro::Task<SmartFillRequest> hydrate(SmartFillRequest request);

private:
    QCoro::Task<QList<SmartSource>> hydrateSources(QList<SmartSource> sources);
    QCoro::Task<SmartSource> hydrateSource(SmartSource source);
    // The fetched page's content under the stored source's identity.
    static SmartSource sourceByPreservingIdentity(const SmartSource& fetched, const SmartSource& fallback);

    SmartSourceManager& store_;
    SmartSourceFetchCache& fetchCache_;
};
