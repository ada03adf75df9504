#pragma once

#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace platform {

// Reads a key event that Qt delivered to one of the program's own windows in the terms of the shortcut
// model: its key code (through the one key table, from the event's native keysym) and its modifier bits.
class KeyEventReader {
public:
    KeyEventReader() = delete;

    // None for a key the model has no code for.
    static std::optional<quint16> keyCode(const QKeyEvent& event);
    // Ctrl -> command, Alt -> option, Shift -> shift, Super -> control.
    static quint32 modifierFlags(const QKeyEvent& event);
    // Whether the key itself is a modifier (Ctrl, Alt, Shift, Super, Caps Lock) pressed on its own.
    static bool isModifierKey(const QKeyEvent& event);
};

} // namespace platform
