#pragma once

#include "platform/KeyMap.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

namespace platform::x11 {

// The server's keyboard mapping, read when first needed and again after the server announces a change
// (a layout switch, a remapped key): which keycodes carry a keysym, which modifier bits Alt, Super and
// Num Lock are, and which digit a key carries. `changed` is emitted once per burst of notices, on the main
// thread, after which every lookup sees the new mapping. The notices arrive through Qt's event loop on the
// connection Qt holds. Without a connection no key carries anything.
class X11KeyMap final : public QObject, public KeyMap, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    struct ModifierMasks {
        uint16_t alt = XCB_MOD_MASK_1;
        uint16_t super = XCB_MOD_MASK_4;
        uint16_t numLock = XCB_MOD_MASK_2;
    };

    explicit X11KeyMap(xcb_connection_t* connection);
    ~X11KeyMap() override;

    // The keycodes that carry the keysym, in the mapping's order (the first is the one to press).
    QList<xcb_keycode_t> keycodes(xcb_keysym_t keysym);
    ModifierMasks modifierMasks();
    std::optional<int> digit(quint32 hardwareKeyCode) override;
    // Forgets the mapping; the next lookup reads it from the server again.
    void invalidate();

Q_SIGNALS:
    void changed();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool isMappingNotice(const xcb_generic_event_t* event) const;
    xcb_key_symbols_t* symbols();
    ModifierMasks readModifierMasks();

    xcb_connection_t* connection_;
    xcb_key_symbols_t* symbols_ = nullptr;
    QHash<xcb_keysym_t, QList<xcb_keycode_t>> keycodes_;
    std::optional<ModifierMasks> masks_;
    uint8_t xkbFirstEvent_ = 0;
    bool changeAnnounced_ = false;
};

} // namespace platform::x11
