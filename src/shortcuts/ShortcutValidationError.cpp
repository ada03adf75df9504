/*
 * Decides whether the edited shortcuts may be saved and words the refusal. validate() walks the
 * settings' actions and, for each, looks for a missing modifier, then a duplicate, then a system
 * command, and returns at the first hit. The factory functions fill in just the member that
 * belongs to their kind, and errorDescription() relies on that when it builds the message.
 */
#include "shortcuts/ShortcutValidationError.h"

#include <QList>

namespace {

const QString tabNavigation = QStringLiteral("Tab navigation");
const QString inputSourceSwitch = QStringLiteral("Spotlight/Input");

} // namespace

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
        // otherAction must be set for this kind; duplicate() sees to it, and an error built by
        // hand has to do the same.
        return QStringLiteral("This shortcut is already assigned to ") + title(*otherAction) + QStringLiteral(".");
    case Kind::systemConflict:
        return QStringLiteral("This shortcut conflicts with a system command (") + systemCommand + QStringLiteral(").");
    case Kind::modifierRequired:
        return QStringLiteral("A modifier key (%1, %2, %3, or %4) is required.")
            .arg(Shortcut::modifierName(Qt::ControlModifier), Shortcut::modifierName(Qt::AltModifier),
                 Shortcut::modifierName(Qt::ShiftModifier), Shortcut::modifierName(Qt::MetaModifier));
    }
    return {};
}

std::optional<QString> ShortcutValidationError::systemCommandFor(const Shortcut& shortcut)
{
    // An exact match: Ctrl+Q is refused, while Ctrl+Shift+Q is not caught here.
    if (shortcut.modifiers == Qt::ControlModifier) {
        switch (shortcut.key) {
        case Qt::Key_Q:
        case Qt::Key_W:
            return shortcut.displayString();
        case Qt::Key_Tab:
            return tabNavigation;
        case Qt::Key_Space:
            return inputSourceSwitch;
        default:
            break;
        }
    }
    if (shortcut.key == Qt::Key_Space && shortcut.modifiers == Qt::MetaModifier)
        return inputSourceSwitch;
    // Unlike the tests above, this one lets further modifiers through: Ctrl+Alt+Tab and
    // Alt+Super+Tab count as Tab navigation too, but Super+Tab does not.
    if (shortcut.key == Qt::Key_Tab && (shortcut.modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return tabNavigation;
    return std::nullopt;
}

std::optional<ShortcutValidationError> ShortcutValidationError::validate(
    const std::function<std::optional<Shortcut>(ShortcutAction)>& edited)
{
    const QList<ShortcutAction>& actions = ShortcutActions::settingsActions();
    // What the action would have after saving. Defaults take part in the comparison, so an edited
    // shortcut that equals another action's untouched default is refused.
    const auto current = [&](ShortcutAction action) { return edited(action).value_or(defaultShortcut(action)); };

    for (ShortcutAction action : actions) {
        const std::optional<Shortcut> entry = edited(action);
        // Looks at the edited entry, not at current(), because a default is allowed to have no
        // modifier. Coming first, it also hides a duplicate of the same shortcut.
        if (entry && !entry->held())
            return modifierRequired();
        const Shortcut shortcut = current(action);
        // The other actions in declaration order: with three alike, the message names the first of
        // the other two in that order.
        for (ShortcutAction other : ShortcutActions::allCases()) {
            // Of two actions that share a combination, the one reached first in settings order
            // raises the error, and the message names the other.
            if (other != action && current(other) == shortcut)
                return duplicate(other);
        }
        // Defaults are tested here as well, so an action the user left alone can still be the one
        // that stops the save.
        if (const std::optional<QString> command = systemCommandFor(shortcut))
            return systemConflict(*command);
    }
    return std::nullopt;
}
