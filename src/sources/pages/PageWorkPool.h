#pragma once

#include "sources/pages/PageExtractor.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class QTimer;

// What reading one page gave: the page; none when its bytes decode in no charset; or none with the
// reason the work was abandoned.
struct PageReading {
    std::optional<ExtractedPage> page;
    QString abandoned;

    bool operator==(const PageReading&) const = default;
};

// Reads downloaded pages into sources on threads of its own, a few at a time, never on Qt's global
// pool (Qt's own drawing waits for that one). Each page gets a budget of CPU time; a page that spends it
// (or waits too long for a thread) is abandoned with its reason, and its waiting caller is answered at
// once even while the thread still finishes its current step. Any other failure of a page, memory that
// runs out included, ends that page alone with its reason. Made and used on the main thread.
class PageWorkPool {
public:
    struct Options {
        int threads = 2;
        std::chrono::milliseconds cpuBudget{5000};
        // A page still waiting for a thread after this long is abandoned.
        std::chrono::milliseconds maxWait{60000};
        // How often the pages being read are looked at.
        std::chrono::milliseconds watchInterval{100};

        bool operator==(const Options&) const = default;
    };

    explicit PageWorkPool(Options options);
    // Calls every page off and waits for the threads: the program ends without destroying a busy pool.
    ~PageWorkPool();
    PageWorkPool(const PageWorkPool&) = delete;
    PageWorkPool& operator=(const PageWorkPool&) = delete;

    QFuture<PageReading> read(QUrl url, QByteArray data, QByteArray contentType, QDateTime processedAt);
    // Whether a thread is still working on a page, abandoned or not.
    bool isBusy() const;
    std::chrono::milliseconds cpuBudget() const { return options_.cpuBudget; }

private:
    struct Job;

    void watch();
    QString budgetSpent() const;
    // Why a page whose reading threw this was abandoned.
    static QString failureReason(const std::exception_ptr& failure);

    Options options_;
    std::unique_ptr<QThreadPool> threads_;
    // The pages not yet answered.
    std::vector<std::shared_ptr<Job>> jobs_;
    QObject context_;
    QTimer* watchdog_;
};
