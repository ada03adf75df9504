/*
 * Keeps tasks in a map by id and runs them on the caller's thread as simulated time moves.
 * advance() and runUntilIdle() turn a duration into a deadline and call runNextDueBy() until
 * nothing is due by then. That step moves elapsed_ to the task's due time before running it, so a
 * task sees its own due time on the clock.
 */
#include "platform/fake/FakeScheduler.h"



namespace platform::fake {

FakeScheduler::FakeScheduler()
    : wallStart_(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC))
{
}

QDateTime FakeScheduler::now() const
{
    return wallStart_.addMSecs(elapsed_.count());
}

Scheduler::TaskId FakeScheduler::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    const TaskId id = nextId_++;
    tasks_.emplace(id, Task{elapsed_ + delay, std::chrono::milliseconds(0), std::move(task)});
    return id;
}

Scheduler::TaskId FakeScheduler::every(std::chrono::milliseconds interval, std::function<void()> task)
{
    const TaskId id = nextId_++;
    tasks_.emplace(id, Task{elapsed_ + interval, interval, std::move(task)});
    return id;
}

void FakeScheduler::cancel(TaskId id)
{
    tasks_.erase(id);
}

bool FakeScheduler::runNextDueBy(std::chrono::milliseconds deadline)
{
    auto next = tasks_.end();
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        // The strict comparison keeps the earlier entry on a tie, and the map is ordered by
        // growing ids.
        if (it->second.due <= deadline && (next == tasks_.end() || it->second.due < next->second.due))
            next = it;
    }
    if (next == tasks_.end())
        return false;
    // Copied, and the map updated before the run, because the task may cancel itself and so
    // destroy its entry.
    Task task = next->second;
    if (task.due > elapsed_)
        elapsed_ = task.due;
    if (task.interval.count() > 0)
        next->second.due += task.interval;
    else
        tasks_.erase(next);
    task.run();
    return true;
}

void FakeScheduler::advance(std::chrono::milliseconds duration)
{
    const auto deadline = elapsed_ + duration;
    while (runNextDueBy(deadline)) {
    }
    if (elapsed_ < deadline)
        elapsed_ = deadline;
}

bool FakeScheduler::runUntilIdle(std::chrono::milliseconds limit)
{
    const auto deadline = elapsed_ + limit;
    while (runNextDueBy(deadline)) {
    }
    // A repeating task stays in the map until cancelled, so it makes this false.
    return tasks_.empty();
}

} // namespace platform::fake
