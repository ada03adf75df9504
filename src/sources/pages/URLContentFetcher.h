#pragma once

#include "platform/runtime/DescriptorBudget.h"
#include "sources/pages/PageWorkPool.h"
#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <chrono>
#include <optional>

// What one page fetch may take: a link to a huge file or a server that sends a byte now and then must
// not fill memory or hold the source back for long.
struct PageFetchLimits {
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // Given up when no data came for this long.
    std::chrono::milliseconds transferTimeout{15000};
    // Given up when the whole download takes longer.
    std::chrono::milliseconds overallTimeout{30000};

    bool operator==(const PageFetchLimits&) const = default;
};

// Fetches web pages as URL sources: a GET with a desktop browser's headers, only to http and https
// addresses (up to ten redirects, each to such an address), only for HTML, XHTML and plain-text bodies;
// the page is then decoded and reduced to its sections on the page work pool. Each hop takes room for
// its descriptors from the budget first (a fetch without room fails) and leaves no connection open once
// done. Stateless; start fetches on the main thread.
class URLContentFetcher {
public:
    URLContentFetcher() = delete;

    // The page as a new URL source; none, after one log line, when the fetch or the decoding fails.
    static QCoro::Task<std::optional<SmartSource>> fetchSmartSource(QUrl url, platform::DescriptorBudget& descriptors,
                                                                   PageWorkPool& pages, PageFetchLimits limits = {});
    // Whether a stored source is a URL source whose page text is still missing.
    static bool needsFetch(const SmartSource& source);
    // The address to fetch for a source: its sourceURL, else a "Source URL:" line of its text.
    static std::optional<QUrl> fetchURL(const SmartSource& source);
};
