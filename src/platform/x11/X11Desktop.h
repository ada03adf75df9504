#pragma once

#include "platform/Desktop.h"

namespace platform::x11 {

class X11Desktop final : public Desktop {
public:
    void beep() override;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    bool hasCompositor() override;
};

} // namespace platform::x11
