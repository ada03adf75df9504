#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <map>

namespace platform::fake {

// Fake time: a clock and a scheduler that move only when a test advances them, so timing rules are
// checked exactly. Tasks due at the same time run in the order they were scheduled.
class FakeScheduler final : public Clock, public Scheduler {
public:
    FakeScheduler();

    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override { return elapsed_; }

    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override;
    TaskId every(std::chrono::milliseconds interval, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // Runs every task that falls due within the next `duration`, moving time to each in turn.
    void advance(std::chrono::milliseconds duration);
    // Runs due tasks until none is left within `limit`; returns false when some remain.
    bool runUntilIdle(std::chrono::milliseconds limit = std::chrono::minutes(10));
    int pendingCount() const { return int(tasks_.size()); }
    void setWallStart(const QDateTime& start) { wallStart_ = start; }

private:
    struct Task {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for one-shot tasks
        std::function<void()> run;
    };
    bool runNextDueBy(std::chrono::milliseconds deadline);

    std::chrono::milliseconds elapsed_{0};
    QDateTime wallStart_;
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
};

} // namespace platform::fake
