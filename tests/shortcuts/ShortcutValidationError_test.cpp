/*
 * Checks which sets of edited shortcuts are refused, with which error, and how the errors read. A
 * test describes just the changed actions, and a lookup passed to the validator answers for them;
 * an action it has no answer for counts with its default. The result is the first refusal in
 * settings order, or no value when the whole set passes.
 */
#include "shortcuts/ShortcutValidationError.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using Edits = QHash<ShortcutAction, Shortcut>;

// Returns std::nullopt for an action missing from `edits`, which the validator takes as unedited.
// That is how a single edit can collide with a default that is not in the table.
std::optional<ShortcutValidationError> validate(const Edits& edits)
{
    return ShortcutValidationError::validate([&](ShortcutAction action) -> std::optional<Shortcut> {
        const auto it = edits.constFind(action);
        return it == edits.constEnd() ? std::nullopt : std::optional(*it);
    });
}

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

TEST(ShortcutValidationErrorTest, TheDefaultsPass)
{
    // No edits at all, so this holds the defaults to the same rules as edited shortcuts: a new
    // default that repeats another or is reserved fails here.
    EXPECT_EQ(validate({}), std::nullopt);
}

TEST(ShortcutValidationErrorTest, RefusalsInSettingsOrder)
{
    using E = ShortcutValidationError;
    struct Case {
        const char* name;
        Edits edits;
        std::optional<E> expected;
    };
    // A duplicate is found at the earlier action and names the later one: with snipToQueue on
    // Alt+C, copyToQueue is checked first and the error carries snipToQueue. Reserved combinations
    // match on the exact modifiers, so Ctrl+Q is refused and Ctrl+Shift+Q passes. In the case with
    // two faults, openPastePanel comes before pasteAllVertical, so Ctrl+Q is reported and not the
    // missing modifier. The swap passes because edited values are compared with each other, not
    // with the defaults they replace.
    const QList<Case> cases = {
        {"no modifier", {{ShortcutAction::cutToQueue, Shortcut(Qt::Key_X, {})}}, E::modifierRequired()},
        {"the keypad flag is no modifier", {{ShortcutAction::cutToQueue, Shortcut(Qt::Key_1, Qt::KeypadModifier)}},
         E::modifierRequired()},
        {"same as another action's default: found at the earlier action", {{ShortcutAction::snipToQueue, Shortcut(Qt::Key_C, alt)}},
         E::duplicate(ShortcutAction::snipToQueue)},
        {"a panel action taking a hot key's combination", {{ShortcutAction::pasteAllInline, Shortcut(Qt::Key_V, alt)}},
         E::duplicate(ShortcutAction::pasteAllInline)},
        {"Ctrl+Q", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Q, ctrl)}}, E::systemConflict("Ctrl+Q")},
        {"Ctrl+W", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_W, ctrl)}}, E::systemConflict("Ctrl+W")},
        {"Ctrl+Tab", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Tab, ctrl)}}, E::systemConflict("Tab navigation")},
        {"Ctrl+Space", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Space, ctrl)}}, E::systemConflict("Spotlight/Input")},
        {"Super+Space", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Space, super)}}, E::systemConflict("Spotlight/Input")},
        {"Alt+Shift+Tab", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Tab, alt | shift)}}, E::systemConflict("Tab navigation")},
        {"Ctrl+Shift+Q is free", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Q, ctrl | shift)}}, std::nullopt},
        {"Super+Tab is free", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Tab, super)}}, std::nullopt},
        {"Shift+Space is free", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Space, shift)}}, std::nullopt},
        {"the first refusal wins",
         {{ShortcutAction::openPastePanel, Shortcut(Qt::Key_Q, ctrl)}, {ShortcutAction::pasteAllVertical, Shortcut(Qt::Key_F, {})}},
         E::systemConflict("Ctrl+Q")},
        {"swapped defaults pass",
         {{ShortcutAction::copyToQueue, Shortcut(Qt::Key_X, alt)}, {ShortcutAction::cutToQueue, Shortcut(Qt::Key_C, alt)}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so a case expecting std::nullopt fails on any error, and the others
        // must match both the kind and what it carries.
        EXPECT_EQ(validate(c.edits), c.expected);
    }
}

TEST(ShortcutValidationErrorTest, MessagesNameTheActionAndTheLinuxKeys)
{
    // The duplicate message shows the action's title, "Cut to Queue", and not its raw name, so
    // changing that title changes this text as well.
    EXPECT_EQ(ShortcutValidationError::duplicate(ShortcutAction::cutToQueue).errorDescription(),
              "This shortcut is already assigned to Cut to Queue.");
    EXPECT_EQ(ShortcutValidationError::systemConflict("Ctrl+Q").errorDescription(),
              "This shortcut conflicts with a system command (Ctrl+Q).");
    EXPECT_EQ(ShortcutValidationError::modifierRequired().errorDescription(),
              "A modifier key (Ctrl, Alt, Shift, or Super) is required.");
}

} // namespace
