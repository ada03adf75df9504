#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QString>
#include <functional>
#include <optional>

// Why a recorded shortcut is refused when the settings are saved.
struct ShortcutValidationError {
    enum class Kind { duplicate, systemConflict, modifierRequired };

    Kind kind = Kind::modifierRequired;
    // duplicate: the action that already has the combination.
    std::optional<ShortcutAction> otherAction;
    // systemConflict: the system command it collides with ("Ctrl+Q", "Tab navigation", ...).
    QString systemCommand;

    static ShortcutValidationError duplicate(ShortcutAction other);
    static ShortcutValidationError systemConflict(const QString& command);
    static ShortcutValidationError modifierRequired();

    // The message shown in the settings window.
    QString errorDescription() const;

    // Checks the shortcuts of ShortcutActions::settingsActions() in order and returns the first refusal.
    // `edited` answers an action's edited, not yet stored shortcut, or none when the user left it alone
    // (the action's default then stands). Only an edited shortcut needs a modifier.
    static std::optional<ShortcutValidationError> validate(
        const std::function<std::optional<Shortcut>(ShortcutAction)>& edited);

    // The system command a combination collides with, or none.
    static std::optional<QString> systemCommandFor(const Shortcut& shortcut);

    bool operator==(const ShortcutValidationError&) const = default;
};
