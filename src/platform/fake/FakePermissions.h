#pragma once

#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// Access rights a test grants and withdraws. A check that would prompt is recorded as
// "desktop access prompt".
class FakePermissions final : public Permissions {
public:
    FakePermissions(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    bool hasDesktopAccess(bool prompt) override;
    bool canRecordScreen() override { return screenCapture; }

    bool desktopAccess = false;
    bool screenCapture = false;
    int desktopAccessChecks = 0;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
