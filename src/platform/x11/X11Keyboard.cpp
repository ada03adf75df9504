#include "platform/x11/X11Keyboard.h"

#include "platform/KeyTable.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace platform::x11 {

X11Keyboard::X11Keyboard(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
{
}

void X11Keyboard::releaseHeldKeys()
{
    xcb_query_keymap_reply_t* keymap =
        xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr);
    if (!keymap)
        return;
    // One bit per keycode, keycode 8 * byte + bit.
    for (int byte = 0; byte < 32; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if (keymap->keys[byte] & (1 << bit))
                fakeKey(xcb_keycode_t(byte * 8 + bit), false);
        }
    }
    std::free(keymap);
}

void X11Keyboard::post(quint16 keyCode, bool down)
{
    const std::optional<quint32> keysym = KeyTable::keysym(keyCode);
    if (!keysym)
        return;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    if (!symbols)
        return;
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, *keysym);
    if (keycodes && keycodes[0] != XCB_NO_SYMBOL)
        fakeKey(keycodes[0], down);
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
}

void X11Keyboard::fakeKey(xcb_keycode_t keycode, bool down)
{
    const auto cookie = xcb_test_fake_input_checked(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                                                    XCB_CURRENT_TIME, root_, 0, 0, 0);
    // Waiting for the answer makes sure the server has the event before the next pause starts.
    std::free(xcb_request_check(connection_, cookie));
}

} // namespace platform::x11
