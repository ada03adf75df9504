/*
 * Runs tasks once or repeatedly on Qt timers. Both kinds go through start, which files the timer
 * under a fresh id. A one-shot cancels itself before its task runs, so cancelling an id that has
 * fired, or an unknown one, does nothing.
 */
#include "platform/runtime/TimerScheduler.h"

#include <QTimer>

namespace platform {

TimerScheduler::TimerScheduler() = default;

TimerScheduler::~TimerScheduler()
{
    qDeleteAll(timers_);
}

Scheduler::TaskId TimerScheduler::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    return start(delay, false, std::move(task));
}

Scheduler::TaskId TimerScheduler::every(std::chrono::milliseconds interval, std::function<void()> task)
{
    return start(interval, true, std::move(task));
}

void TimerScheduler::cancel(TaskId id)
{
    if (QTimer* timer = timers_.take(id)) {
        timer->stop();
        // Not deleted at once: cancel can run inside this timer's own timeout signal.
        timer->deleteLater();
    }
}

Scheduler::TaskId TimerScheduler::start(std::chrono::milliseconds interval, bool repeating,
                                        std::function<void()> task)
{
    const TaskId id = nextId_++;
    auto* timer = new QTimer(&owner_);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, &owner_, [this, id, repeating, task = std::move(task)] {
        if (!repeating)
            cancel(id);
        task();
    });
    timers_.insert(id, timer);
    timer->start();
    return id;
}

} // namespace platform
