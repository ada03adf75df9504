#pragma once

#include "platform/apps/TerminalRule.h"

#include <QKeyCombination>
#include <optional>

namespace platform {

// The keys an application takes for copy, cut and paste. Most take Ctrl+C, Ctrl+X and Ctrl+V. In a
// terminal emulator Ctrl+C interrupts the program running there and Ctrl+V inserts a literal character:
// terminals take Ctrl+Shift+V and have no cut, and the few without clipboard keys (xterm, rxvt) take
// none. A terminal's copy needs no key at all: its selection is the PRIMARY selection.
struct ClipboardKeys {
    std::optional<QKeyCombination> copy;
    std::optional<QKeyCombination> cut;
    std::optional<QKeyCombination> paste;
    // Copy reads the PRIMARY selection instead of sending a key.
    bool copiesPrimarySelection = false;

    bool operator==(const ClipboardKeys&) const = default;

    // The keys where the focus is: in a terminal (see TerminalRule), else the common keys.
    static ClipboardKeys of(TerminalKind kind);
};

} // namespace platform
