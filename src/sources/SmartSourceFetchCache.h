#pragma once

#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// Fetches web pages into new URL sources with at most one fetch in flight per address: a caller that
// asks for an address while its fetch runs waits for that fetch and gets the same source. Results are
// not kept once a fetch has ended. Main thread only.
class SmartSourceFetchCache {
public:
    using PageFetch = std::function<QCoro::Task<std::optional<SmartSource>>(QUrl)>;

    explicit SmartSourceFetchCache(PageFetch fetchPage);

    // The page at the address as a new URL source, or none when it could not be fetched.
    QCoro::Task<std::optional<SmartSource>> fetch(QUrl url);
    // How many addresses are being fetched now.
    qsizetype inFlightCount() const { return inFlight_.size(); }

    // The download of one page: the page fetcher; tests of the callers put a stand-in here.
    PageFetch fetchPage;

private:
    using PagePromise = QPromise<std::optional<SmartSource>>;

    QFuture<std::optional<SmartSource>> start(const QString& key, const QUrl& url);
    // Runs one fetch to its end and hands its result to every caller waiting for it.
    QCoro::Task<> run(QString key, QUrl url, PagePromise promise);

    // By absolute address: the running fetch's result.
    QHash<QString, QFuture<std::optional<SmartSource>>> inFlight_;
    // A fetch that ends after the cache is gone hands its page over and leaves the cache alone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
