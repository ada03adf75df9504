#pragma once

#include "platform/Clock.h"
#include "platform/PanelFocus.h"
#include "platform/fake/FakeWindows.h"
#include "platform/fake/Recorder.h"

#include <memory>
#include <optional>

namespace platform::fake {

// Panel focus on the fake windows: taking it moves the input focus away from every application.
// Records "panel focus".
class FakePanelFocus final : public PanelFocus {
public:
    FakePanelFocus(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock,
                   std::shared_ptr<FakeWindows> windows);

    bool take(quint32 window) override;
    bool holds(quint32 window) override;

    // The window holding the keyboard, until an application is activated again.
    std::optional<quint32> holder() const;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<FakeWindows> windows_;
    std::optional<quint32> holder_;
};

} // namespace platform::fake
