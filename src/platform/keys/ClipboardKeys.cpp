#include "platform/keys/ClipboardKeys.h"

#include "platform/keys/KeyCodes.h"

namespace platform {

ClipboardKeys ClipboardKeys::of(TerminalKind kind)
{
    switch (kind) {
    case TerminalKind::withoutClipboardKeys:
        return {std::nullopt, std::nullopt, std::nullopt, true};
    case TerminalKind::withClipboardKeys:
        return {std::nullopt, std::nullopt, KeyCombination{KeyCode::v, ModifierFlag::ctrl | ModifierFlag::shift}, true};
    case TerminalKind::none:
        break;
    }
    return {KeyCombination{KeyCode::c, ModifierFlag::ctrl}, KeyCombination{KeyCode::x, ModifierFlag::ctrl},
            KeyCombination{KeyCode::v, ModifierFlag::ctrl}};
}

} // namespace platform
