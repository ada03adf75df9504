#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace platform {

// One worker thread that runs submitted work in order, one piece at a time. async() returns at once;
// its future finishes with the work's result once the worker has run it, after every piece submitted
// before it. after() runs work once a delay has passed, after what was submitted by then.
class SerialQueue {
public:
    // The label names the thread (shortened to what the system keeps).
    explicit SerialQueue(const QString& label);
    // Runs what is still pending, then ends the worker.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    template <typename Work>
    auto async(Work work) -> QFuture<std::invoke_result_t<Work>>
    {
        using Result = std::invoke_result_t<Work>;
        // std::function needs a copyable callable; the promise is shared instead.
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        enqueue([promise, work = std::move(work)]() mutable {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
            promise->finish();
        });
        return future;
    }

    // Runs the work on the worker once the delay has passed; dropped if the queue ends first.
    void after(std::chrono::milliseconds delay, std::function<void()> work);

private:
    void enqueue(std::function<void()> work);
    void run(const QString& label);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace platform
