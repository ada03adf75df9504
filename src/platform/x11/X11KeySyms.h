#pragma once

#include <xcb/xcb.h>

#include <QKeyCombination>
#include <optional>

namespace platform::x11 {

// The X keysyms of the program's keys, which are Qt's: the keysym to press or grab for a key. A key with
// Qt::KeypadModifier is the keypad's (KP_1 for Key_1); the other modifiers play no part. Modifier keys are
// the left-hand ones (Key_Control is Control_L, Key_Super_L is Super_L).
class X11KeySyms {
public:
    // None for a key without a keysym here.
    static std::optional<xcb_keysym_t> keysym(QKeyCombination key);
};

} // namespace platform::x11
