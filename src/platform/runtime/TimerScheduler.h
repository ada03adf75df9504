#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QHash>

class QTimer;

namespace platform {

// The real scheduler: precise Qt timers owned by a main-thread object.
class TimerScheduler final : public Scheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override;
    TaskId every(std::chrono::milliseconds interval, std::function<void()> task) override;
    void cancel(TaskId id) override;

private:
    TaskId start(std::chrono::milliseconds interval, bool repeating, std::function<void()> task);

    QObject owner_;
    QHash<TaskId, QTimer*> timers_;
    TaskId nextId_ = 1;
};

} // namespace platform
