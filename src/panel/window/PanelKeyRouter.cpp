#include "panel/window/PanelKeyRouter.h"

#include "platform/keys/KeyCodes.h"

namespace PanelKeyRouter {

namespace {

namespace Flag = platform::ModifierFlag;
namespace Code = platform::KeyCode;

constexpr quint16 keypadEnter = 76;
constexpr quint16 forwardDelete = 117;

quint32 modifiers(const Key& key)
{
    return key.modifierFlags & Flag::all;
}

// No modifier, or Shift alone: Shift+Tab switches like Tab and Shift+3 picks the third row.
bool isPlainOrShiftOnly(const Key& key)
{
    return (modifiers(key) & ~Flag::shift) == 0;
}

bool isCommandClass(const Key& key)
{
    return modifiers(key) == Flag::ctrl;
}

bool isReturn(const Key& key)
{
    return key.keyCode == Code::returnKey || key.keyCode == keypadEnter;
}

std::optional<Route> plainKey(const Key& key, const Context& context)
{
    if (key.digit && *key.digit >= 1 && *key.digit <= 9)
        return Route{Command::selectDigit, *key.digit - 1};
    switch (key.keyCode) {
    case Code::tab:
        return Route{Command::switchMode};
    case Code::space:
        return context.searchIsEmpty ? std::optional(Route{Command::moveDown}) : std::nullopt;
    case Code::downArrow:
        return Route{Command::moveDown};
    case Code::upArrow:
        return Route{Command::moveUp};
    case Code::deleteKey:
    case forwardDelete:
        return context.searchIsEmpty ? std::optional(Route{Command::deleteSelected}) : std::nullopt;
    case Code::escape:
        return Route{Command::escape};
    default:
        return std::nullopt;
    }
}

std::optional<Route> returnOrCtrlKey(const Key& key, const Context& context)
{
    const bool onSource = context.mode == PopupMode::smartSource && context.selectedIsSmartSource;
    const bool inPreview = context.mode == PopupMode::smartFillPreview;
    if (isReturn(key) && !(modifiers(key) & Flag::ctrl)) {
        if (onSource)
            return Route{Command::previewCell};
        return Route{inPreview ? Command::fill : Command::confirm};
    }
    if (!isCommandClass(key))
        return std::nullopt;
    if (isReturn(key) && inPreview)
        return Route{context.canFillNext ? Command::fillNext : Command::consume};
    if (key.keyCode == Code::s)
        return Route{Command::saveAsSnippet};
    if (key.keyCode == Code::rightArrow && onSource)
        return Route{Command::previewRow};
    if (key.keyCode == Code::downArrow && onSource)
        return Route{Command::previewColumn};
    return std::nullopt;
}

} // namespace

Route route(const Key& key, const Context& context)
{
    // An open preview edit and a composing input method get every key, Return and Escape included.
    if (context.isEditingPreviewRow || context.isComposing)
        return Route{Command::passOn};
    if (isPlainOrShiftOnly(key)) {
        if (const auto taken = plainKey(key, context))
            return *taken;
    }
    if (const auto taken = returnOrCtrlKey(key, context))
        return *taken;
    return panelAction(context);
}

Route panelAction(const Context& context)
{
    if (context.matchesPasteAllVertical)
        return Route{Command::pasteAllVertical};
    if (context.matchesPasteAllInline)
        return Route{Command::pasteAllInline};
    return Route{Command::passOn};
}

} // namespace PanelKeyRouter
