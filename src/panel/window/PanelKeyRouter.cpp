/*
 * Decides what a key does from the key and the context alone, keeping no state and changing
 * nothing. Keys without modifiers or with Shift are tried first, then Return and the Ctrl
 * combinations, then the paste-all shortcuts; the first step with an answer wins. A step that
 * returns nothing only hands the key to the next one, and a key that no step takes is passed on.
 */
#include "panel/window/PanelKeyRouter.h"

#include "platform/keys/QtKeyEvents.h"

namespace PanelKeyRouter {

namespace {

Qt::KeyboardModifiers modifiers(const Key& key)
{
    // Drops modifier bits outside the held ones, which would otherwise spoil the exact comparisons
    // below.
    return key.modifiers & platform::QtKeyEvents::heldModifiers;
}

// No modifier, or Shift alone: Shift+Tab switches like Tab and Shift+3 picks the third row.
bool isPlainOrShiftOnly(const Key& key)
{
    return (modifiers(key) & ~Qt::ShiftModifier) == Qt::NoModifier;
}

bool isCommandClass(const Key& key)
{
    // Exactly Ctrl: Ctrl+Shift+S does not count as Ctrl+S.
    return modifiers(key) == Qt::ControlModifier;
}

bool isReturn(const Key& key)
{
    return key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
}

std::optional<Route> plainKey(const Key& key, const Context& context)
{
    // Tested before the key itself, so position decides: the key carrying 3 gives index 2 even if
    // Shift or the layout makes it another character.
    if (key.digit && *key.digit >= 1 && *key.digit <= 9)
        return Route{Command::selectDigit, *key.digit - 1};
    switch (key.key) {
    case Qt::Key_Tab:
        return Route{Command::switchMode};
    case Qt::Key_Space:
        // Once the search field has text, Space belongs to the typing, as do Backspace and Delete
        // below.
        return context.searchIsEmpty ? std::optional(Route{Command::moveDown}) : std::nullopt;
    case Qt::Key_Down:
        return Route{Command::moveDown};
    case Qt::Key_Up:
        return Route{Command::moveUp};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return context.searchIsEmpty ? std::optional(Route{Command::deleteSelected}) : std::nullopt;
    case Qt::Key_Escape:
        return Route{Command::escape};
    default:
        return std::nullopt;
    }
}

std::optional<Route> returnOrCtrlKey(const Key& key, const Context& context)
{
    const bool onSource = context.mode == PopupMode::smartSource && context.selectedIsSmartSource;
    const bool inPreview = context.mode == PopupMode::smartFillPreview;
    // Accepts any modifiers except Ctrl, so Shift+Return acts like Return.
    if (isReturn(key) && !modifiers(key).testFlag(Qt::ControlModifier)) {
        if (onSource)
            return Route{Command::previewCell};
        return Route{inPreview ? Command::fill : Command::confirm};
    }
    if (!isCommandClass(key))
        return std::nullopt;
    // When filling on is not possible, the key is still taken, so Ctrl+Return does not reach the
    // widget with the keyboard.
    if (isReturn(key) && inPreview)
        return Route{context.canFillNext ? Command::fillNext : Command::consume};
    if (key.key == Qt::Key_S)
        return Route{Command::saveAsSnippet};
    if (key.key == Qt::Key_Right && onSource)
        return Route{Command::previewRow};
    // Ctrl+Down gets this far because the plain keys, where Down moves the selection, are skipped
    // when Ctrl is held.
    if (key.key == Qt::Key_Down && onSource)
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
    // Asked last, so a paste-all shortcut set to a key handled above gives way to that key's fixed
    // meaning.
    return panelAction(context);
}

Route panelAction(const Context& context)
{
    // If both shortcuts match the same key, the vertical one wins.
    if (context.matchesPasteAllVertical)
        return Route{Command::pasteAllVertical};
    if (context.matchesPasteAllInline)
        return Route{Command::pasteAllInline};
    return Route{Command::passOn};
}

} // namespace PanelKeyRouter
