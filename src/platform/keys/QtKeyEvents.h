#pragma once

#include "platform/InputEvent.h"

#include <QKeyCombination>
#include <Qt>

class QKeyEvent;

namespace platform {

// Qt key events as the program's keys: a Qt key and the modifiers a shortcut can hold (Ctrl, Alt, Shift
// and Super, which Qt calls Meta). A key is named by its place on the keyboard, as the US layout labels
// it: Shift+2 is Key_2 with Shift (not Key_At) and Shift+Tab is Key_Tab with Shift. A key of the keypad
// that has a twin in the main block (its digits and operators) keeps Qt::KeypadModifier, which tells the
// two apart; any other key drops it.
class QtKeyEvents {
public:
    // Ctrl, Alt, Shift and Meta (Super).
    static constexpr Qt::KeyboardModifiers heldModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

    // The key of the event and the modifiers held with it, as above.
    static QKeyCombination combination(const QKeyEvent& event);
    // The key and modifiers as above, from Qt's spelling of them.
    static QKeyCombination combination(int qtKey, Qt::KeyboardModifiers modifiers);
    // A key-down (or key-up) InputEvent.
    static InputEvent inputEvent(const QKeyEvent& event);
    // Whether the event is the press of a modifier key alone (Ctrl, Alt, Shift, Super, Caps Lock, ...).
    static bool isModifierKey(const QKeyEvent& event);
};

} // namespace platform
