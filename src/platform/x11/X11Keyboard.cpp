#include "platform/x11/X11Keyboard.h"

#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11KeySyms.h"

#include <QCoreApplication>
#include <xcb/xtest.h>

#include <cstdlib>

namespace platform::x11 {

X11Keyboard::X11Keyboard(xcb_connection_t* connection, xcb_window_t root, std::shared_ptr<X11KeyMap> keyMap)
    : connection_(connection)
    , root_(root)
    , keyMap_(std::move(keyMap))
{
    if (connection_ && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &context_, [this] { abandon(); });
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
    xcb_flush(connection_);
}

void X11Keyboard::post(Qt::Key key, bool down)
{
    if (const std::optional<xcb_keycode_t> keycode = keycodeOf(key))
        fakeKey(*keycode, down);
    // Sent now, so the pause to the next event starts once the server has this one.
    xcb_flush(connection_);
}

// The server drops the press of a modifier key that is still down, so pressing them all again changes
// nothing unless one was released. All requests go out in one write, which the server reads together and
// carries out back to back: another program's keys do not come between the modifiers and the key.
void X11Keyboard::postDownHolding(Qt::Key key, const QList<Qt::Key>& modifiers)
{
    for (const Qt::Key modifier : modifiers) {
        if (const std::optional<xcb_keycode_t> keycode = keycodeOf(modifier))
            fakeKey(*keycode, true);
    }
    post(key, true);
}

std::optional<xcb_keycode_t> X11Keyboard::keycodeOf(Qt::Key key)
{
    const std::optional<xcb_keysym_t> keysym = X11KeySyms::keysym(key);
    if (!keysym || !keyMap_)
        return std::nullopt;
    const QList<xcb_keycode_t> keycodes = keyMap_->keycodes(*keysym);
    if (keycodes.isEmpty())
        return std::nullopt;
    return keycodes.first();
}

void X11Keyboard::fakeKey(xcb_keycode_t keycode, bool down)
{
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root_, 0, 0, 0);
}

} // namespace platform::x11
