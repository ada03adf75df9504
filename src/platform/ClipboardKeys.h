#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// A key (model key code) with the modifier bits held.
struct KeyCombination {
    quint16 keyCode = 0;
    quint32 modifierFlags = 0;

    bool operator==(const KeyCombination&) const = default;
};

// The keys an application takes for copy, cut and paste, known by its window class. Most take Ctrl+C,
// Ctrl+X and Ctrl+V. In a terminal emulator Ctrl+C interrupts the program running there and Ctrl+V
// inserts a literal character: terminals take Ctrl+Shift+C and Ctrl+Shift+V and have no cut, and the
// few without clipboard keys (xterm, rxvt) take none.
struct ClipboardKeys {
    std::optional<KeyCombination> copy;
    std::optional<KeyCombination> cut;
    std::optional<KeyCombination> paste;

    bool operator==(const ClipboardKeys&) const = default;

    // The keys of the application with that WM_CLASS class name (any case).
    static ClipboardKeys forWindowClass(const QString& wmClass);
};

} // namespace platform
