#pragma once

#include "platform/Clock.h"
#include "platform/MouseMonitor.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// A mouse monitor a test presses by hand. Records "mouse monitor start" and "mouse monitor stop".
class FakeMouseMonitor final : public MouseMonitor {
public:
    FakeMouseMonitor(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    bool start(Handler handler) override;
    void stop() override;
    bool isWatching() const override { return static_cast<bool>(handler_); }

    // Hands a press to the handler as the desktop would; nothing while not watching.
    void press(const MousePress& press);

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
    Handler handler_;
};

} // namespace platform::fake
