#pragma once

#include "platform/HotKeys.h"
#include "platform/Scheduler.h"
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
// A hot key held down fires once: the server's auto-repeat presses are dropped until its key is up again.
class X11HotKeys final : public HotKeys, public QAbstractNativeEventFilter {
public:
    // The program passes the connection Qt holds and its key map, and is then fed by Qt's event loop; a
    // test passing a connection of its own (and no key map: one is made for it) feeds the events to
    // `handleEvent` itself. Without a connection every registration fails as unavailable. When the key
    // map changes, every hot key is grabbed again on the keys that now carry it.
    X11HotKeys(xcb_connection_t* connection, xcb_window_t root, std::shared_ptr<X11KeyMap> keyMap = {});
    ~X11HotKeys() override;

    int registerHotKey(Id id, quint16 keyCode, quint32 modifierFlags) override;
    void unregisterHotKey(Id id) override;

    // True when the event was the press of a registered hot key (it is consumed).
    bool handleEvent(const xcb_generic_event_t* event);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    struct Combination {
        quint16 keyCode;
        quint32 modifierFlags;
    };
    int grab(Id id, const Combination& combination);
    uint16_t maskFor(quint32 modifierFlags, const X11KeyMap::ModifierMasks& masks) const;
    void ungrab(const QList<Grab>& grabs);
    void grabAgain();
    // Watches the fired key until it is released; presses of it until then are auto-repeats.
    void watchHeldKey(xcb_keycode_t keycode);
    void stopWatchingHeldKey();
    bool isKeyDown(xcb_keycode_t keycode);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::shared_ptr<X11KeyMap> keyMap_;
    X11KeyMap::ModifierMasks masks_;
    QMap<Id, Combination> combinations_;
    QHash<Id, QList<Grab>> grabs_;
    std::optional<xcb_keycode_t> heldKey_;
    std::optional<Scheduler::TaskId> heldKeyWatch_;
    std::shared_ptr<Scheduler> heldKeyScheduler_;
    QObject context_;
};

} // namespace platform::x11
