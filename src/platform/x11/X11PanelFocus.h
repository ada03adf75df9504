#pragma once

#include "platform/PanelFocus.h"

#include <xcb/xcb.h>

namespace platform::x11 {

// The floating panel is an override-redirect window, which the window manager leaves alone; it takes
// the X input focus directly. The focus reverts to the root window when the panel is hidden, and the
// window manager then gives it back to the window it last had active.
class X11PanelFocus final : public PanelFocus {
public:
    explicit X11PanelFocus(xcb_connection_t* connection);

    bool take(quint32 window) override;
    bool holds(quint32 window) override;

private:
    xcb_connection_t* connection_;
};

} // namespace platform::x11
