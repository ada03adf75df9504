/*
 * Holds at most one handler and passes events to it. Whether a handler is set decides if the tap
 * counts as installed, which removal and the Escape grab both depend on.
 */
#include "platform/fake/FakeEventTap.h"

namespace platform::fake {

FakeEventTap::FakeEventTap(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

bool FakeEventTap::install(Handler handler)
{
    if (refuseInstall)
        return false;
    ++installCount;
    handler_ = std::move(handler);
    recorder_->record(clock_->monotonic(), QStringLiteral("tap install"));
    return true;
}

void FakeEventTap::remove()
{
    if (!handler_)
        return;
    // The grab goes first: setEscapeGrabbed ignores calls once the handler is gone, so the flag
    // would stay true.
    if (escapeGrabbed)
        setEscapeGrabbed(false);
    handler_ = nullptr;
    recorder_->record(clock_->monotonic(), QStringLiteral("tap remove"));
}

void FakeEventTap::setEscapeGrabbed(bool grabbed)
{
    if (grabbed == escapeGrabbed || !handler_)
        return;
    escapeGrabbed = grabbed;
    recorder_->record(clock_->monotonic(), grabbed ? QStringLiteral("escape grab") : QStringLiteral("escape release"));
}

std::optional<InputEvent> FakeEventTap::deliver(const InputEvent& event)
{
    return handler_ ? handler_(event) : std::optional(event);
}

} // namespace platform::fake
