#pragma once

#include "platform/Screens.h"

namespace platform::x11 {

// The screens Qt knows (one per monitor) and the pointer position.
class X11Screens final : public Screens {
public:
    QList<ScreenInfo> screens() override;
    std::optional<ScreenInfo> mainScreen() override;
    QPoint mouseLocation() override;
};

} // namespace platform::x11
