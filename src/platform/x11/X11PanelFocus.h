#pragma once

#include "platform/PanelFocus.h"

#include <xcb/xcb.h>

#include <memory>

namespace platform::x11 {

// The floating panel is an override-redirect window, which the window manager leaves alone; it takes
// the X input focus directly. The focus reverts to the root window when the panel is hidden, and the
// window manager then gives it back to the window it last had active. While the panel holds the focus,
// the application it floats over stays the front application.
class X11Windows;

class X11PanelFocus final : public PanelFocus {
public:
    // `windows` learns which application the panel floats over; it may be null without an X connection.
    X11PanelFocus(xcb_connection_t* connection, std::shared_ptr<X11Windows> windows);

    bool take(quint32 window) override;
    bool holds(quint32 window) override;

private:
    xcb_connection_t* connection_;
    std::shared_ptr<X11Windows> windows_;
};

} // namespace platform::x11
