#pragma once

#include "platform/Keyboard.h"

#include <xcb/xcb.h>

namespace platform::x11 {

// Key presses through the XTEST extension; without a connection none are sent. Keys are looked up in the current keyboard mapping at each
// event, so a layout switched while the program runs is honoured.
class X11Keyboard final : public Keyboard {
public:
    X11Keyboard(xcb_connection_t* connection, xcb_window_t root);

protected:
    bool isAvailable() const override { return connection_ != nullptr; }
    void releaseHeldKeys() override;
    void post(quint16 keyCode, bool down) override;

private:
    void fakeKey(xcb_keycode_t keycode, bool down);

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

} // namespace platform::x11
