#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"
#include "shortcuts/ShortcutValidationError.h"

#include <map>
#include <optional>

class AppSettings;

// The settings window's edited copy of the queue and shortcut settings. Nothing reaches the stored
// settings before writeTo.
struct SettingsDraft {
    // One entry per action of ShortcutActions::settingsActions() once loaded.
    std::map<ShortcutAction, Shortcut> shortcuts;
    int historyLimit = 10;
    bool historyLimitUnlimited = false;
    bool deletePastedQueueItems = false;

    // The stored settings: each action's custom shortcut or default, the limit (10 when unlimited), the
    // Unlimited switch and the delete-after-paste flag.
    static SettingsDraft fromStored(const AppSettings& settings);

    // The action's entry, else its default.
    Shortcut shortcut(ShortcutAction action) const;
    // Whether Save has anything to store: the limit, the switch, the flag, then each shortcut against
    // the stored one (a custom entry, else the default).
    bool differsFrom(const AppSettings& settings) const;
    // The first refusal among the shortcuts, in settings order.
    std::optional<ShortcutValidationError> validate() const;
    // Stores all nine shortcuts as custom entries, then the limit and the flag.
    void writeTo(AppSettings& settings) const;

    bool operator==(const SettingsDraft&) const = default;
};
