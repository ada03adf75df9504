#include "shortcuts/ShortcutValidationError.h"

#include <QList>

namespace {

constexpr quint16 keyQ = 12;
constexpr quint16 keyW = 13;
constexpr quint16 keyTab = 48;
constexpr quint16 keySpace = 49;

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
        return QStringLiteral("This shortcut is already assigned to ") + title(*otherAction) + QStringLiteral(".");
    case Kind::systemConflict:
        return QStringLiteral("This shortcut conflicts with a system command (") + systemCommand + QStringLiteral(").");
    case Kind::modifierRequired:
        return QStringLiteral("A modifier key (%1, %2, %3, or %4) is required.")
            .arg(Shortcut::modifierName(Shortcut::ctrl), Shortcut::modifierName(Shortcut::alt),
                 Shortcut::modifierName(Shortcut::shift), Shortcut::modifierName(Shortcut::super));
    }
    return {};
}

std::optional<QString> ShortcutValidationError::systemCommandFor(const Shortcut& shortcut)
{
    if (shortcut.modifiers == Shortcut::ctrl) {
        switch (shortcut.keyCode) {
        case keyQ:
        case keyW:
            return shortcut.displayString();
        case keyTab:
            return tabNavigation;
        case keySpace:
            return inputSourceSwitch;
        default:
            break;
        }
    }
    if (shortcut.keyCode == keySpace && shortcut.modifiers == Shortcut::super)
        return inputSourceSwitch;
    if (shortcut.keyCode == keyTab && (shortcut.modifiers & (Shortcut::ctrl | Shortcut::alt)) != 0)
        return tabNavigation;
    return std::nullopt;
}

std::optional<ShortcutValidationError> ShortcutValidationError::validate(
    const std::function<std::optional<Shortcut>(ShortcutAction)>& edited)
{
    const QList<ShortcutAction>& actions = ShortcutActions::settingsActions();
    const auto current = [&](ShortcutAction action) { return edited(action).value_or(defaultShortcut(action)); };

    for (ShortcutAction action : actions) {
        const std::optional<Shortcut> entry = edited(action);
        if (entry && entry->modifiers == 0)
            return modifierRequired();
        const Shortcut shortcut = current(action);
        // The other actions in declaration order: with three alike, the message names the first of
        // the other two in that order.
        for (ShortcutAction other : ShortcutActions::allCases()) {
            if (other != action && current(other) == shortcut)
                return duplicate(other);
        }
        if (const std::optional<QString> command = systemCommandFor(shortcut))
            return systemConflict(*command);
    }
    return std::nullopt;
}
