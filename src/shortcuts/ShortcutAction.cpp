/*
 * Keeps the facts about each action in one table and answers lookups from it: by index for an
 * action, by linear search for a raw name. The lists under ShortcutActions are built at first use
 * and returned by reference. allCases() follows the table, but the global and panel lists are
 * written out by hand and joined for the settings, so a new action must be entered in one of them
 * too.
 */
#include "shortcuts/ShortcutAction.h"

#include <array>

namespace {

struct ActionInfo {
    ShortcutAction action;
    const char* raw;
    const char* title;
    QKeyCombination keys;
};

// Declaration order.
constexpr std::array<ActionInfo, 9> actionTable{{
    {ShortcutAction::copyToQueue, "copyToQueue", "Copy to Queue", Qt::ALT | Qt::Key_C},
    {ShortcutAction::cutToQueue, "cutToQueue", "Cut to Queue", Qt::ALT | Qt::Key_X},
    {ShortcutAction::openPastePanel, "openPastePanel", "Open Paste Panel", Qt::ALT | Qt::Key_V},
    {ShortcutAction::clearQueue, "clearQueue", "Clear Queue", Qt::CTRL | Qt::ALT | Qt::Key_Backspace},
    {ShortcutAction::snipToQueue, "snipToQueue", "Snip to Queue", Qt::ALT | Qt::Key_S},
    {ShortcutAction::snipSmartCapture, "snipSmartCapture", "Smart Capture from Screen", Qt::ALT | Qt::SHIFT | Qt::Key_S},
    {ShortcutAction::pasteAllVertical, "pasteAllVertical", "Paste vertical / Fill Column", Qt::CTRL | Qt::Key_Down},
    {ShortcutAction::pasteAllInline, "pasteAllInline", "Paste inline / Fill Row", Qt::CTRL | Qt::Key_Right},
    {ShortcutAction::captureSmartSource, "captureSmartSource", "Smart Capture from Selection",
     Qt::ALT | Qt::SHIFT | Qt::Key_C},
}};

// The enum value is the row index, so the enum must count from 0 in table order: clearQueue must
// be 3 to find Ctrl+Alt+Backspace. A row out of place would give an action another's name and keys
// without any error.
const ActionInfo& info(ShortcutAction action)
{
    return actionTable[static_cast<size_t>(action)];
}

} // namespace

QString rawValue(ShortcutAction action)
{
    return QString::fromLatin1(info(action).raw);
}

// The match is exact and case-sensitive; an empty or unknown name gives nullopt.
std::optional<ShortcutAction> shortcutActionFromRawValue(const QString& raw)
{
    for (const ActionInfo& entry : actionTable) {
        if (raw == QLatin1String(entry.raw))
            return entry.action;
    }
    return std::nullopt;
}

QString title(ShortcutAction action)
{
    return QString::fromLatin1(info(action).title);
}

Shortcut defaultShortcut(ShortcutAction action)
{
    return Shortcut(info(action).keys);
}

namespace ShortcutActions {

const QList<ShortcutAction>& allCases()
{
    static const QList<ShortcutAction> actions = [] {
        QList<ShortcutAction> list;
        for (const ActionInfo& entry : actionTable)
            list.append(entry.action);
        return list;
    }();
    return actions;
}

const QList<ShortcutAction>& globalActions()
{
    static const QList<ShortcutAction> actions{
        ShortcutAction::copyToQueue,   ShortcutAction::cutToQueue,      ShortcutAction::openPastePanel,
        ShortcutAction::clearQueue,    ShortcutAction::snipToQueue,     ShortcutAction::snipSmartCapture,
        ShortcutAction::captureSmartSource,
    };
    return actions;
}

const QList<ShortcutAction>& panelActions()
{
    static const QList<ShortcutAction> actions{ShortcutAction::pasteAllVertical, ShortcutAction::pasteAllInline};
    return actions;
}

const QList<ShortcutAction>& settingsActions()
{
    // Seven global actions come first, then the two panel ones, so captureSmartSource stands
    // before the paste-all actions here but after them in allCases().
    static const QList<ShortcutAction> actions = globalActions() + panelActions();
    return actions;
}

} // namespace ShortcutActions
