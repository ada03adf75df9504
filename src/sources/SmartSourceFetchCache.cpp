#include "sources/SmartSourceFetchCache.h"

SmartSourceFetchCache& SmartSourceFetchCache::shared()
{
    static SmartSourceFetchCache instance;
    return instance;
}

QCoro::Task<std::optional<SmartSource>> SmartSourceFetchCache::fetch(QUrl)
{
    co_return std::nullopt;
}
