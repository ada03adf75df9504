#pragma once

#include "platform/HotKeys.h"
#include "platform/x11/X11KeyMap.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <memory>
#include <optional>

namespace platform::x11 {

// Hot keys as passive key grabs on the root window, one per key code and NumLock/CapsLock variant.
// When one fires, the keyboard grab it started is released at once, so the keys the program then
// simulates reach the focused window. Presses arrive through Qt's native event filter, on the main thread.
// A hot key held down fires once: the server's auto-repeat presses are dropped until a raw press of its key
// (selected on the same connection, so it comes in order with the core presses) says the key went down anew.
class X11HotKeys final : public HotKeys, public QAbstractNativeEventFilter {
public:
    // The program passes the connection Qt holds and its key map, and is then fed by Qt's event loop; a
    // test passing a connection of its own (and no key map: one is made for it) feeds the events to
    // `handleEvent` itself. Without a connection every registration fails as unavailable. When the key
    // map changes, every hot key is grabbed again on the keys that now carry it.
    X11HotKeys(xcb_connection_t* connection, xcb_window_t root, std::shared_ptr<X11KeyMap> keyMap = {});
    ~X11HotKeys() override;

    int registerHotKey(Id id, QKeyCombination keys) override;
    void unregisterHotKey(Id id) override;
    QString describe(QKeyCombination keys) const override;

    // True when the event was the press of a registered hot key (it is consumed).
    bool handleEvent(const xcb_generic_event_t* event);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    int grab(Id id, QKeyCombination combination);
    uint16_t maskFor(Qt::KeyboardModifiers modifiers, const X11KeyMap::ModifierMasks& masks) const;
    void ungrab(const QList<Grab>& grabs);
    void grabAgain();
    void selectRawKeyPresses();
    // A raw press of the fired key: the core press that follows is a new one.
    void noteRawKeyPress(const xcb_ge_generic_event_t* event);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::shared_ptr<X11KeyMap> keyMap_;
    X11KeyMap::ModifierMasks masks_;
    QMap<Id, QKeyCombination> combinations_;
    QHash<Id, QList<Grab>> grabs_;
    // The fired key until it is pressed anew; no key when the server sends no raw key events.
    std::optional<xcb_keycode_t> heldKey_;
    uint8_t inputOpcode_ = 0;
    QObject context_;
};

} // namespace platform::x11
