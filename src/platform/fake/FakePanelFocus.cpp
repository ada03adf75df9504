/*
 * Shares the fake windows' focus state, so a panel and an application never hold the keyboard at
 * once.
 */
#include "platform/fake/FakePanelFocus.h"

namespace platform::fake {

FakePanelFocus::FakePanelFocus(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock,
                               std::shared_ptr<FakeWindows> windows)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
    , windows_(std::move(windows))
{
}

bool FakePanelFocus::take(quint32 window)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("panel focus"));
    // Stays set when an application is activated; holder() hides it for as long as one has the
    // focus.
    holder_ = window;
    windows_->focused.reset();
    return true;
}

bool FakePanelFocus::holds(quint32 window)
{
    // An empty holder equals no window, not even 0.
    return holder() == window;
}

std::optional<quint32> FakePanelFocus::holder() const
{
    // Activating an application takes the keyboard back.
    return windows_->focused ? std::nullopt : holder_;
}

} // namespace platform::fake
