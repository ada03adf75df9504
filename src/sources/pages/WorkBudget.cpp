/*
 * Turns an allowance of CPU time into a fixed point on the calling thread's own clock, so a
 * limited budget must be checked on the thread that made it.
 */
#include "sources/pages/WorkBudget.h"

const WorkBudget& WorkBudget::unlimited()
{
    static const WorkBudget none;
    return none;
}

WorkBudget::WorkBudget(std::chrono::milliseconds cpu, const std::atomic<bool>* calledOff)
    : limit_(threadCpuTime() + cpu)
    , calledOff_(calledOff)
{
}

void WorkBudget::check() const
{
    if (isSpent())
        throw Exceeded();
}

bool WorkBudget::isSpent() const
{
    // The largest value means no limit, so the clock is not read.
    return (calledOff_ && calledOff_->load()) || (limit_ != std::chrono::nanoseconds::max() && threadCpuTime() > limit_);
}

std::chrono::nanoseconds WorkBudget::threadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
