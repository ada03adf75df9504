#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// The one table of the keys the shortcut model knows: for each model key code the X keysym pressed for
// it, the Qt key that stands for it, the name the user reads and its menu key equivalent. The model's
// modifier keys are the left-hand ones (ctrl Control_L, alt Alt_L, shift Shift_L, super Super_L).
// Reading also accepts the other spellings of a key: upper-case letters, the shifted symbols of the US
// layout, right-hand modifiers and ISO_Left_Tab.
class KeyTable {
public:
    // The keysym to press for a model key code; none when the code names no key.
    static std::optional<quint32> keysym(quint16 keyCode);
    // The model key code of a keysym; none for a keysym the model has no code for.
    static std::optional<quint16> keyCode(quint32 keysym);
    // The model key code of a Qt key (Qt::Key); none for a key the model has no code for.
    static std::optional<quint16> keyCodeForQtKey(int qtKey);
    // The model key code of the key that holds a modifier (ctrl -> 55, ...); none unless exactly one bit.
    static std::optional<quint16> modifierKeyCode(quint32 modifierFlag);
    // The modifier bit a model key code stands for (55 or 54 -> ctrl, ...), or 0.
    static quint32 modifierFlag(quint16 keyCode);
    // The key's name as a Linux keyboard labels it ("A", "Enter", "Backspace", "←"); empty when it has none.
    static QString name(quint16 keyCode);
    // The one-character menu key equivalent of the key; empty when it has none.
    static QString menuKey(quint16 keyCode);
};

} // namespace platform
