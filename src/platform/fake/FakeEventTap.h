#pragma once

#include "platform/Clock.h"
#include "platform/EventTap.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// An event tap a test feeds by hand. Records "tap install", "tap remove", "escape grab" and
// "escape release".
class FakeEventTap final : public EventTap {
public:
    FakeEventTap(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    bool install(Handler handler) override;
    void remove() override;
    void setEscapeGrabbed(bool grabbed) override;

    // Passes an event through the installed tap as the desktop would; unchanged when none is installed.
    std::optional<InputEvent> deliver(const InputEvent& event);

    // When true, install() fails as a desktop that refuses the tap.
    bool refuseInstall = false;
    bool isInstalled() const { return static_cast<bool>(handler_); }
    bool escapeGrabbed = false;
    // Taps installed over the whole test, to catch a second tap.
    int installCount = 0;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
    Handler handler_;
};

} // namespace platform::fake
