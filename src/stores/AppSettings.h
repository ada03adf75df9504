#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QString>
#include <map>
#include <optional>

// The user's settings: custom shortcuts, the history limit of the clipboard queue and the
// delete-after-paste flag, kept in the standard user defaults. The custom shortcuts are read once, when
// the store is made, and written through at every change; the limit and the flag are read afresh at
// every call. Main thread only.
class AppSettings {
public:
    static constexpr const char* shortcutsKey = "customShortcuts";
    static constexpr const char* shortcutDefaultsVersionKey = "shortcutDefaultsVersion";
    static constexpr int currentShortcutDefaultsVersion = 2;
    static constexpr const char* historyLimitKey = "historyLimit";
    static constexpr const char* deletePastedQueueItemsKey = "deletePastedQueueItems";
    static constexpr int defaultHistoryLimit = 10;
    static constexpr int maximumHistoryLimit = 999;

    // Loads the custom shortcuts and brings them to the current defaults version.
    AppSettings();

    // The user's overrides; an action without an entry uses its default.
    std::map<ShortcutAction, Shortcut> customShortcuts;

    Shortcut shortcut(ShortcutAction action) const;
    void setShortcut(const Shortcut& shortcut, ShortcutAction action);
    // Drops the action's override, so it uses its default again.
    void resetShortcut(ShortcutAction action);

    // The two plain settings are not cached, so they need no instance.
    // None means unlimited; otherwise 1 to 999, and 10 when nothing usable is stored.
    static std::optional<int> historyLimit();
    static int historyLimitValue();
    static bool isHistoryLimitUnlimited();
    static void setHistoryLimit(int value, bool unlimited);

    static bool deletePastedQueueItems();
    static void setDeletePastedQueueItems(bool enabled);

    // Writes customShortcuts under "customShortcuts".
    void save();

private:
    void load();
    void migrateShortcutDefaultsIfNeeded();
};
