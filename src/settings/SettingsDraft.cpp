/*
 * Copies the stored queue and shortcut settings into a value that can be edited, compared, checked
 * and written back. Loading, comparing and writing walk the same list of actions, and everything
 * after loading reads a shortcut through the same fallback, so an action without an entry is
 * compared, validated and saved as its default.
 */
#include "settings/SettingsDraft.h"

#include "stores/AppSettings.h"

SettingsDraft SettingsDraft::fromStored(const AppSettings& settings)
{
    SettingsDraft draft;
    draft.historyLimit = AppSettings::historyLimitValue();
    draft.historyLimitUnlimited = AppSettings::isHistoryLimitUnlimited();
    draft.deletePastedQueueItems = AppSettings::deletePastedQueueItems();
    for (ShortcutAction action : ShortcutActions::settingsActions())
        draft.shortcuts[action] = settings.shortcut(action);
    return draft;
}

Shortcut SettingsDraft::shortcut(ShortcutAction action) const
{
    // Uses find because operator[] would insert an empty shortcut for a missing action, and a
    // const map does not offer it.
    const auto it = shortcuts.find(action);
    return it != shortcuts.end() ? it->second : defaultShortcut(action);
}

bool SettingsDraft::differsFrom(const AppSettings& settings) const
{
    // The number counts even while Unlimited is on, so changing it alone makes the draft differ.
    if (historyLimit != AppSettings::historyLimitValue() || historyLimitUnlimited != AppSettings::isHistoryLimitUnlimited()
        || deletePastedQueueItems != AppSettings::deletePastedQueueItems())
        return true;
    for (ShortcutAction action : ShortcutActions::settingsActions()) {
        if (shortcut(action) != settings.shortcut(action))
            return true;
    }
    return false;
}

std::optional<ShortcutValidationError> SettingsDraft::validate() const
{
    // Every action counts as edited: the window holds all nine, so each needs a modifier.
    return ShortcutValidationError::validate([this](ShortcutAction action) { return std::optional(shortcut(action)); });
}

void SettingsDraft::writeTo(AppSettings& settings) const
{
    for (ShortcutAction action : ShortcutActions::settingsActions())
        settings.setShortcut(shortcut(action), action);
    AppSettings::setHistoryLimit(historyLimit, historyLimitUnlimited);
    AppSettings::setDeletePastedQueueItems(deletePastedQueueItems);
}
