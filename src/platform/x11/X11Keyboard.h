#pragma once

#include "platform/Keyboard.h"

#include <xcb/xcb.h>

#include <QObject>
#include <memory>
#include <optional>

namespace platform::x11 {

class X11KeyMap;

// Key presses through the XTEST extension, looked up in the session's key map (refreshed when the server
// announces a new mapping). Without a connection none are sent. When the program quits, a press under
// way is abandoned, so no key it pressed stays down in the server.
class X11Keyboard final : public Keyboard {
public:
    X11Keyboard(xcb_connection_t* connection, xcb_window_t root, std::shared_ptr<X11KeyMap> keyMap);

protected:
    bool isAvailable() const override { return connection_ != nullptr; }
    void releaseHeldKeys() override;
    void post(Qt::Key key, bool down) override;
    void postDownHolding(Qt::Key key, const QList<Qt::Key>& modifiers) override;

private:
    // The keycode that types the key in the session's mapping, when one does.
    std::optional<xcb_keycode_t> keycodeOf(Qt::Key key);
    // Queues the event; xcb_flush sends it.
    void fakeKey(xcb_keycode_t keycode, bool down);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::shared_ptr<X11KeyMap> keyMap_;
    QObject context_;
};

} // namespace platform::x11
