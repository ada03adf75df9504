/*
 * Picks the copy, cut and paste keys from a fixed set for each kind of terminal.
 */
#include "platform/keys/ClipboardKeys.h"

namespace platform {

ClipboardKeys ClipboardKeys::of(TerminalKind kind)
{
    switch (kind) {
    case TerminalKind::withoutClipboardKeys:
        return {std::nullopt, std::nullopt, std::nullopt, true};
    case TerminalKind::withClipboardKeys:
        return {std::nullopt, std::nullopt, Qt::CTRL | Qt::SHIFT | Qt::Key_V, true};
    case TerminalKind::none:
        break;
    }
    // The omitted last member keeps its default, false, so copy sends a key.
    return {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_V};
}

} // namespace platform
