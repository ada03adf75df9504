#pragma once

#include <QtGlobal>
#include <optional>

namespace platform {

// What the keys of the keyboard carry in the layout in use.
class KeyMap {
public:
    virtual ~KeyMap() = default;
    // The digit 1 to 9 on the key with this hardware key code (the X keycode), typed with or without
    // Shift in the current layout; none for any other key. The number row thus gives its digits by
    // position on every layout (Shift+2 on a US keyboard, "é" on a French one).
    virtual std::optional<int> digit(quint32 hardwareKeyCode) = 0;
};

// The installed platform's key map (see Platform.h).
KeyMap& keyMap();

} // namespace platform
