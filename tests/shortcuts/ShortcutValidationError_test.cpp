#include "shortcuts/ShortcutValidationError.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using Edits = QHash<ShortcutAction, Shortcut>;

std::optional<ShortcutValidationError> validate(const Edits& edits)
{
    return ShortcutValidationError::validate([&](ShortcutAction action) -> std::optional<Shortcut> {
        const auto it = edits.constFind(action);
        return it == edits.constEnd() ? std::nullopt : std::optional(*it);
    });
}

constexpr quint64 ctrl = Shortcut::ctrl;
constexpr quint64 alt = Shortcut::alt;
constexpr quint64 shift = Shortcut::shift;
constexpr quint64 super = Shortcut::super;

TEST(ShortcutValidationErrorTest, TheDefaultsPass)
{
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
    const QList<Case> cases = {
        {"no modifier", {{ShortcutAction::cutToQueue, Shortcut(7, 0)}}, E::modifierRequired()},
        {"same as another action's default: found at the earlier action", {{ShortcutAction::snipToQueue, Shortcut(8, alt)}},
         E::duplicate(ShortcutAction::snipToQueue)},
        {"a panel action taking a hot key's combination", {{ShortcutAction::pasteAllInline, Shortcut(9, alt)}},
         E::duplicate(ShortcutAction::pasteAllInline)},
        {"Ctrl+Q", {{ShortcutAction::clearQueue, Shortcut(12, ctrl)}}, E::systemConflict("Ctrl+Q")},
        {"Ctrl+W", {{ShortcutAction::clearQueue, Shortcut(13, ctrl)}}, E::systemConflict("Ctrl+W")},
        {"Ctrl+Tab", {{ShortcutAction::clearQueue, Shortcut(48, ctrl)}}, E::systemConflict("Tab navigation")},
        {"Ctrl+Space", {{ShortcutAction::clearQueue, Shortcut(49, ctrl)}}, E::systemConflict("Spotlight/Input")},
        {"Super+Space", {{ShortcutAction::clearQueue, Shortcut(49, super)}}, E::systemConflict("Spotlight/Input")},
        {"Alt+Shift+Tab", {{ShortcutAction::clearQueue, Shortcut(48, alt | shift)}}, E::systemConflict("Tab navigation")},
        {"Ctrl+Shift+Q is free", {{ShortcutAction::clearQueue, Shortcut(12, ctrl | shift)}}, std::nullopt},
        {"Super+Tab is free", {{ShortcutAction::clearQueue, Shortcut(48, super)}}, std::nullopt},
        {"Shift+Space is free", {{ShortcutAction::clearQueue, Shortcut(49, shift)}}, std::nullopt},
        {"the first refusal wins",
         {{ShortcutAction::openPastePanel, Shortcut(12, ctrl)}, {ShortcutAction::pasteAllVertical, Shortcut(3, 0)}},
         E::systemConflict("Ctrl+Q")},
        {"swapped defaults pass",
         {{ShortcutAction::copyToQueue, Shortcut(7, alt)}, {ShortcutAction::cutToQueue, Shortcut(8, alt)}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate(c.edits), c.expected);
    }
}

TEST(ShortcutValidationErrorTest, MessagesNameTheActionAndTheLinuxKeys)
{
    EXPECT_EQ(ShortcutValidationError::duplicate(ShortcutAction::cutToQueue).errorDescription(),
              "This shortcut is already assigned to Cut to Queue.");
    EXPECT_EQ(ShortcutValidationError::systemConflict("Ctrl+Q").errorDescription(),
              "This shortcut conflicts with a system command (Ctrl+Q).");
    EXPECT_EQ(ShortcutValidationError::modifierRequired().errorDescription(),
              "A modifier key (Ctrl, Alt, Shift, or Super) is required.");
}

} // namespace
