#pragma once

#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <optional>

// Stand-in until the page fetch is built: every fetch yields no page, so a URL source keeps its
// placeholder.
class SmartSourceFetchCache {
public:
    static SmartSourceFetchCache& shared();

    // The page at the address as a new URL source, or none when it could not be fetched.
    QCoro::Task<std::optional<SmartSource>> fetch(QUrl url);
};
