#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

// One worker thread that runs submitted work in order, one piece at a time. sync() waits for the work's
// result, so callers on any thread see the effects of earlier work.
class SerialQueue {
public:
    // The label names the thread (shortened to what the system keeps).
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    template <typename Work>
    auto sync(Work&& work) -> std::invoke_result_t<Work>
    {
        // Work already on this queue runs at once; waiting for itself would never end.
        if (std::this_thread::get_id() == worker_.get_id())
            return work();
        std::packaged_task<std::invoke_result_t<Work>()> task(std::forward<Work>(work));
        auto result = task.get_future();
        enqueue([&task] { task(); });
        return result.get();
    }

private:
    void enqueue(std::function<void()> work);
    void run(const QString& label);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    bool stopping_ = false;
    std::thread worker_;
};
