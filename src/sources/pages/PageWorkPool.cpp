/*
 * Runs page extraction on its own threads and answers callers without depending on those threads
 * to return in time. read() makes a Job shared by the worker and the pool's list; the worker
 * settles it with the page or a reason, while a timer calls watch() to settle those that ran or
 * waited too long. The first answer wins and a later one is dropped. Calling a page off only
 * raises a flag given to its work budget, so a thread may run on after its caller was answered.
 */
#include "sources/pages/PageWorkPool.h"

#include "sources/pages/WorkBudget.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QRunnable>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <pthread.h>

// Held by both the worker and jobs_, so it lives until the later of them lets go. The mutex guards
// settled and promise; the flags are atomic. clock and cpuAtStart have no guard of their own:
// other threads may read them only after seeing started.
struct PageWorkPool::Job {
    std::mutex mutex;
    bool settled = false;
    QPromise<PageReading> promise;
    std::atomic<bool> calledOff = false;
    // Set by the thread that takes the page, before `started`.
    clockid_t clock{};
    std::chrono::nanoseconds cpuAtStart{};
    std::atomic<bool> started = false;
    // Set when the thread is done with the page, answered or not.
    std::atomic<bool> ended = false;
    QElapsedTimer waiting;

    // The first answer counts.
    void settle(PageReading reading)
    {
        // The lock covers the promise too: the worker and watch() may answer at the same moment,
        // and only one of them may add a result and finish.
        std::lock_guard lock(mutex);
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(reading));
        promise.finish();
    }
    bool isSettled()
    {
        std::lock_guard lock(mutex);
        return settled;
    }
    // CPU time spent on the page so far.
    std::chrono::nanoseconds cpuUsed() const
    {
        timespec now{};
        // A clock that cannot be read counts as no time used, so watch() does not abandon a page
        // because of it.
        if (clock_gettime(clock, &now) != 0)
            return {};
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) - cpuAtStart;
    }
};

PageWorkPool::PageWorkPool(Options options)
    : options_(options)
    , threads_(std::make_unique<QThreadPool>())
    , watchdog_(new QTimer(&context_))
{
    // At least one thread, as a pool of none would leave the pages queued.
    threads_->setMaxThreadCount(std::max(1, options_.threads));
    threads_->setObjectName(QStringLiteral("PageWorkPool"));
    watchdog_->setInterval(options_.watchInterval);
    QObject::connect(watchdog_, &QTimer::timeout, &context_, [this] { watch(); });
}

PageWorkPool::~PageWorkPool()
{
    // All flags go up before the wait, so queued pages return as soon as they get a thread. Their
    // promises are then destroyed unanswered, which cancels the futures.
    for (const std::shared_ptr<Job>& job : jobs_)
        job->calledOff = true;
    threads_->waitForDone();
}

QFuture<PageReading> PageWorkPool::read(QUrl url, QByteArray data, QByteArray contentType, QDateTime processedAt)
{
    auto job = std::make_shared<Job>();
    job->promise.start();
    job->waiting.start();
    QFuture<PageReading> reading = job->promise.future();
    const std::chrono::milliseconds budget = options_.cpuBudget;
    // Made here: a thread that ran out of memory may not manage to make a text.
    const QString spent = budgetSpent();
    threads_->start(QRunnable::create([job, budget, spent, url = std::move(url), data = std::move(data),
                                       contentType = std::move(contentType), processedAt] {
        // Made first so that it runs on each way out, after any answer was given; ended without an
        // answer then tells watch() that none will come.
        const auto ended = qScopeGuard([&job] { job->ended = true; });
        if (job->calledOff)
            return;
        if (pthread_getcpuclockid(pthread_self(), &job->clock) == 0) {
            // cpuAtStart is still zero, so this reads the thread's whole CPU time. Pool threads
            // are reused: after 12 s spent on earlier pages the start is 12 s and this page begins
            // at 0.
            job->cpuAtStart = job->cpuUsed();
            job->started = true;
        }
        try {
            const WorkBudget workBudget(budget, &job->calledOff);
            job->settle({PageExtractor::extract(url, data, contentType, processedAt, workBudget), {}});
        } catch (const WorkBudget::Exceeded&) {
            job->settle({std::nullopt, spent});
        } catch (...) {
            // Whatever else stopped the page ends it alone; should even its answer fail, the watch gives it.
            try {
                job->settle({std::nullopt, failureReason(std::current_exception())});
            } catch (...) {
            }
        }
    }));
    // The worker may already have answered by now; the next watch() then simply drops the job.
    jobs_.push_back(job);
    if (!watchdog_->isActive())
        watchdog_->start();
    return reading;
}

bool PageWorkPool::isBusy() const
{
    // Asks the threads and not jobs_, because an abandoned page leaves that list while its thread
    // is still at work.
    return threads_->activeThreadCount() > 0;
}

QString PageWorkPool::failureReason(const std::exception_ptr& failure)
{
    try {
        // Thrown again only to sort it by type. std::bad_alloc comes first because it is itself a
        // std::exception.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there was not enough memory to read the page; it was abandoned");
    } catch (const std::exception& error) {
        return QStringLiteral("reading the page failed (%1); it was abandoned").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return QStringLiteral("reading the page failed; it was abandoned");
    }
}

QString PageWorkPool::budgetSpent() const
{
    return QStringLiteral("reading the page took more than %1 s of CPU time; it was abandoned")
        .arg(double(options_.cpuBudget.count()) / 1000.0);
}

// Answers the pages that spent their budget or waited too long, without waiting for their threads.
void PageWorkPool::watch()
{
    for (const std::shared_ptr<Job>& job : jobs_) {
        if (job->isSettled())
            continue;
        // Tested before the CPU time: once the thread has ended this page it may be reading
        // another, and its clock would count that one.
        if (job->ended) {
            job->settle({std::nullopt, QStringLiteral("reading the page failed; it was abandoned")});
        } else if (job->started && job->cpuUsed() > options_.cpuBudget) {
            job->calledOff = true;
            job->settle({std::nullopt, budgetSpent()});
        } else if (!job->started && std::chrono::milliseconds(job->waiting.elapsed()) > options_.maxWait) {
            job->calledOff = true;
            job->settle({std::nullopt, QStringLiteral("no thread was free to read the page for %1 s; it was abandoned")
                                           .arg(double(options_.maxWait.count()) / 1000.0)});
        }
    }
    // Dropping a job here does not end its life while the worker still holds it, so an abandoned
    // thread can finish with it undisturbed.
    std::erase_if(jobs_, [](const std::shared_ptr<Job>& job) { return job->isSettled(); });
    if (jobs_.empty())
        watchdog_->stop();
}
