/*
 * Turns a beep into a timestamped record, so a test can see when it was asked for.
 */
#include "platform/fake/FakeDesktop.h"

namespace platform::fake {

FakeDesktop::FakeDesktop(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

void FakeDesktop::beep()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("beep"));
}

} // namespace platform::fake
