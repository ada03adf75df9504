#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

namespace platform {

// Delayed and repeating work on the main thread (the program's "main queue").
class Scheduler {
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;
    // Runs the task once, after the delay (zero: at the next turn of the event loop, never inline).
    virtual TaskId after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs the task every interval until it is cancelled.
    virtual TaskId every(std::chrono::milliseconds interval, std::function<void()> task) = 0;
    // Cancelling an unknown or finished task does nothing.
    virtual void cancel(TaskId id) = 0;
};

// The installed platform's scheduler (see Platform.h).
Scheduler& scheduler();

} // namespace platform
