#pragma once

#include "platform/KeyMap.h"

#include <xcb/xcb.h>

namespace platform::x11 {

// The key map of the X server, read afresh at each question, so a change of layout counts at once.
class X11KeyMap final : public KeyMap {
public:
    // Null without an X connection: no key carries anything then.
    explicit X11KeyMap(xcb_connection_t* connection);

    std::optional<int> digit(quint32 hardwareKeyCode) override;

private:
    xcb_connection_t* connection_;
};

} // namespace platform::x11
