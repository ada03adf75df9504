#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace platform::x11 {

class X11KeyMap;

// The X connection and root window that Qt already holds; the X11 facilities share them.
class X11Session {
public:
    // Null when the program does not run on X11 (another Qt platform, or no display).
    static X11Session* instance();

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t rootWindow() const { return root_; }
    // Whether the server is the X server of a Wayland session: its own X clients can be read and typed
    // into, the session's Wayland windows cannot.
    bool isXWayland() const { return xwayland_; }
    // The one keyboard mapping of the connection, shared by the facilities that press or grab keys.
    const std::shared_ptr<X11KeyMap>& keyMap() const { return keyMap_; }

private:
    X11Session(xcb_connection_t* connection, xcb_window_t root);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    bool xwayland_ = false;
    std::shared_ptr<X11KeyMap> keyMap_;
};

} // namespace platform::x11
