#pragma once

#include "platform/Permissions.h"

namespace platform::x11 {

// On X11 every client may read other windows and send keys through XTEST, so the program is trusted in
// an X11 session whose server has XTEST, and not trusted elsewhere: without a display, and under Xwayland,
// where the session's native Wayland windows can be neither read nor typed into.
//
// For tests, the environment variable VENDRIGAL_TEST_DESKTOP_ACCESS_FILE names a file that is read at
// every check: "0" withdraws the right, "1" grants it; a missing file or other content leaves the
// session's own answer.
class X11Permissions final : public Permissions {
public:
    bool hasDesktopAccess(bool prompt) override;
    bool canRecordScreen() override;

private:
    bool sessionCanReadAndType();
};

} // namespace platform::x11
