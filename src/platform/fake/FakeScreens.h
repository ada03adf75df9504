#pragma once

#include "platform/Screens.h"

namespace platform::fake {

// Screens and a mouse position a test sets up. By default one 1280 x 800 screen with a 24-point top bar.
class FakeScreens final : public Screens {
public:
    FakeScreens();

    QList<ScreenInfo> screens() override { return list; }
    std::optional<ScreenInfo> mainScreen() override;
    QPoint mouseLocation() override { return mouse; }

    QList<ScreenInfo> list;
    // The index in `list` of the main screen; none falls back to no main screen.
    std::optional<int> mainIndex = 0;
    QPoint mouse;
};

} // namespace platform::fake
