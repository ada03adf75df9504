#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace platform::x11 {

// Selects raw XInput 2 events (`eventMask`, e.g. raw key or button presses of every device) on the root
// window. They reach every client that selected them, whatever the focus and the pointer, from XInput 2.1
// on. `minorVersion` is the 2.x version this connection announces: a client announces one version per
// connection, and asking for a lower one than was announced first (Qt does on its own) is an error, while
// a higher one is answered with the first. The extension's opcode, which the events carry; nothing
// without XInput 2.1.
std::optional<uint8_t> selectRawInput(xcb_connection_t* connection, xcb_window_t root, uint16_t minorVersion,
                                      uint32_t eventMask);

} // namespace platform::x11
