/*
 * Checks the user-facing text of three shortcut validation errors, each built by its own factory
 * and compared as a full sentence.
 */
#include "app/ShortcutValidationError.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortcutValidationErrorTest, DescribesEachReasonWithItsMessage)
{
    EXPECT_EQ(ShortcutValidationError::duplicate(ShortcutAction::clearQueue).errorDescription(),
              QStringLiteral("This shortcut is already assigned to Clear Queue."));
    // The name given to the factory must appear word for word between the brackets.
    EXPECT_EQ(ShortcutValidationError::systemConflict(QStringLiteral("Switch Windows")).errorDescription(),
              QStringLiteral("This shortcut conflicts with a system command (Switch Windows)."));
    // The modifier keys by their Linux names.
    EXPECT_EQ(ShortcutValidationError::modifierRequired().errorDescription(),
              QStringLiteral("A modifier key (Ctrl, Alt, Shift, or Super) is required."));
}

} // namespace
