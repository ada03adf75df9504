#pragma once

#include "platform/InputEvent.h"

#include <Qt>
#include <optional>

class QKeyEvent;

namespace platform {

// Qt key events in the shortcut model's terms, for the program's own windows: the key code through the
// one key table (by the keysym X reports), and the Ctrl, Alt, Shift and Super modifiers as their bits.
class QtKeyEvents {
public:
    // None for a key the model has no code for.
    static std::optional<quint16> keyCode(const QKeyEvent& event);
    static quint32 modifierFlags(Qt::KeyboardModifiers modifiers);
    // A key-down (or key-up) InputEvent; key code 0xFFFF when the model has no code for the key.
    static InputEvent inputEvent(const QKeyEvent& event);
    // Whether the event is the press of a modifier key alone (Ctrl, Alt, Shift, Super, Caps Lock, ...).
    static bool isModifierKey(const QKeyEvent& event);
};

} // namespace platform
