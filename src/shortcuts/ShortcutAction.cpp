#include "shortcuts/ShortcutAction.h"

#include <array>

namespace {

struct ActionInfo {
    ShortcutAction action;
    const char* raw;
    const char* title;
    quint16 keyCode;
    quint64 modifiers;
};

constexpr quint64 ctrl = Shortcut::ctrl;
constexpr quint64 alt = Shortcut::alt;
constexpr quint64 shift = Shortcut::shift;

// Declaration order. Key codes: C 8, X 7, V 9, Delete 51, S 1, Down 125, Right 124.
constexpr std::array<ActionInfo, 9> actionTable{{
    {ShortcutAction::copyToQueue, "copyToQueue", "Copy to Queue", 8, alt},
    {ShortcutAction::cutToQueue, "cutToQueue", "Cut to Queue", 7, alt},
    {ShortcutAction::openPastePanel, "openPastePanel", "Open Paste Panel", 9, alt},
    {ShortcutAction::clearQueue, "clearQueue", "Clear Queue", 51, ctrl | alt},
    {ShortcutAction::snipToQueue, "snipToQueue", "Snip to Queue", 1, alt},
    {ShortcutAction::snipSmartCapture, "snipSmartCapture", "Smart Capture from Screen", 1, alt | shift},
    {ShortcutAction::pasteAllVertical, "pasteAllVertical", "Paste vertical / Fill Column", 125, ctrl},
    {ShortcutAction::pasteAllInline, "pasteAllInline", "Paste inline / Fill Row", 124, ctrl},
    {ShortcutAction::captureSmartSource, "captureSmartSource", "Smart Capture from Selection", 8, alt | shift},
}};

const ActionInfo& info(ShortcutAction action)
{
    return actionTable[static_cast<size_t>(action)];
}

} // namespace

QString rawValue(ShortcutAction action)
{
    return QString::fromLatin1(info(action).raw);
}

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
    return Shortcut(info(action).keyCode, info(action).modifiers);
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
    static const QList<ShortcutAction> actions = globalActions() + panelActions();
    return actions;
}

} // namespace ShortcutActions
