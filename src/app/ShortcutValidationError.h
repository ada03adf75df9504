#pragma once

#include "app/ShortcutAction.h"

#include <QString>
#include <optional>

// The reasons the settings window refuses a recorded shortcut, each with the message it shows.
struct ShortcutValidationError {
    enum class Kind { duplicate, systemConflict, modifierRequired };

    Kind kind = Kind::modifierRequired;
    // duplicate: the action that already has the combination.
    std::optional<ShortcutAction> otherAction;
    // systemConflict: the short name of the system command.
    QString systemCommand;

    static ShortcutValidationError duplicate(ShortcutAction other);
    static ShortcutValidationError systemConflict(const QString& command);
    static ShortcutValidationError modifierRequired();

    QString errorDescription() const;

    bool operator==(const ShortcutValidationError&) const = default;
};
