#pragma once

#include "shortcuts/Shortcut.h"

#include <QList>
#include <QString>
#include <optional>

// The nine actions a shortcut can start. The raw values are the case names; they are stored as the keys
// of the custom shortcuts.
enum class ShortcutAction {
    copyToQueue,
    cutToQueue,
    openPastePanel,
    clearQueue,
    snipToQueue,
    snipSmartCapture,
    pasteAllVertical,
    pasteAllInline,
    captureSmartSource,
};
QString rawValue(ShortcutAction action);
// Exactly the case names, letter case included; any other text gives no action.
std::optional<ShortcutAction> shortcutActionFromRawValue(const QString& raw);

namespace ShortcutActions {
// Every action in declaration order.
const QList<ShortcutAction>& allCases();
// The seven global hot keys; an action's position here plus one is its hot-key identifier.
const QList<ShortcutAction>& globalActions();
// The two actions that work only while the paste panel has the keyboard.
const QList<ShortcutAction>& panelActions();
// globalActions followed by panelActions: the rows of the settings window, in order.
const QList<ShortcutAction>& settingsActions();
} // namespace ShortcutActions

// The action's name in the menus, the settings window, the validation messages and the log.
QString title(ShortcutAction action);
Shortcut defaultShortcut(ShortcutAction action);

inline size_t qHash(ShortcutAction action, size_t seed = 0)
{
    return qHash(rawValue(action), seed);
}
