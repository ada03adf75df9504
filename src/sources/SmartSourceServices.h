#pragma once

#include <QUuid>
#include <functional>

class SmartSourceFetchCache;
class SmartSourceManager;

// What the capture paths add Smart Sources through: the store, the fetch of a captured address's page,
// and the request for a short AI title of a stored source (the title generator's, which asks two
// seconds later).
struct SmartSourceServices {
    SmartSourceManager& store;
    SmartSourceFetchCache& fetchCache;
    std::function<void(const QUuid&)> requestTitle;
};
