#include "platform/x11/X11KeyMap.h"

#include <xcb/xcb_keysyms.h>

namespace platform::x11 {

X11KeyMap::X11KeyMap(xcb_connection_t* connection)
    : connection_(connection)
{
}

std::optional<int> X11KeyMap::digit(quint32 hardwareKeyCode)
{
    if (!connection_ || hardwareKeyCode > 255)
        return std::nullopt;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    if (!symbols)
        return std::nullopt;
    std::optional<int> found;
    // The first group's plain and shifted levels.
    for (int column = 0; column < 2 && !found; ++column) {
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(hardwareKeyCode), column);
        if (keysym >= '1' && keysym <= '9')
            found = int(keysym - '0');
    }
    xcb_key_symbols_free(symbols);
    return found;
}

} // namespace platform::x11
