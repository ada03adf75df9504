/*
 * Builds the refusals of a shortcut and words them for the user. Each factory fills just the field
 * its kind needs, and errorDescription() reads that field back according to kind.
 */
#include "app/ShortcutValidationError.h"

#include "app/Shortcut.h"

#include <QStringList>

ShortcutValidationError ShortcutValidationError::duplicate(ShortcutAction other)
{
    return {Kind::duplicate, other, {}};
}

ShortcutValidationError ShortcutValidationError::systemConflict(const QString& command)
{
    return {Kind::systemConflict, std::nullopt, command};
}

ShortcutValidationError ShortcutValidationError::modifierRequired()
{
    return {Kind::modifierRequired, std::nullopt, {}};
}

QString ShortcutValidationError::errorDescription() const
{
    switch (kind) {
    case Kind::duplicate:
        // Without an action the name is left out, and the sentence ends in "assigned to .".
        return QStringLiteral("This shortcut is already assigned to ") + (otherAction ? title(*otherAction) : QString())
            + QStringLiteral(".");
    case Kind::systemConflict:
        return QStringLiteral("This shortcut conflicts with a system command (") + systemCommand + QStringLiteral(").");
    // Leaves the switch for the text built below, which is also what a default-constructed error
    // gives.
    case Kind::modifierRequired:
        break;
    }
    // The modifier keys by their names on this desktop: "(Ctrl, Alt, Shift, or Super)".
    const QString names = Shortcut::modifierName(Shortcut::command) + QStringLiteral(", ")
        + Shortcut::modifierName(Shortcut::option) + QStringLiteral(", ") + Shortcut::modifierName(Shortcut::shift)
        + QStringLiteral(", or ") + Shortcut::modifierName(Shortcut::control);
    return QStringLiteral("A modifier key (") + names + QStringLiteral(") is required.");
}
