#pragma once

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// Records "beep"; a test decides whether there is a compositor.
class FakeDesktop final : public Desktop {
public:
    FakeDesktop(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    void beep() override;
    bool hasCompositor() override { return compositor; }

    bool compositor = true;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
