/*
 * Stores one handler and feeds it the presses a test makes; the stored handler is also what marks
 * the monitor as watching.
 */
#include "platform/fake/FakeMouseMonitor.h"

namespace platform::fake {

FakeMouseMonitor::FakeMouseMonitor(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

bool FakeMouseMonitor::start(Handler handler)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("mouse monitor start"));
    handler_ = std::move(handler);
    return true;
}

void FakeMouseMonitor::stop()
{
    // Stopping an idle monitor leaves no record, so each recorded stop ends a running watch.
    if (!handler_)
        return;
    recorder_->record(clock_->monotonic(), QStringLiteral("mouse monitor stop"));
    handler_ = nullptr;
}

void FakeMouseMonitor::press(const MousePress& press)
{
    if (handler_)
        handler_(press);
}

} // namespace platform::fake
