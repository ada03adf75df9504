/*
 * Checks how Qt key events become key combinations and input events. A table of events goes
 * through combination(), which must undo what Shift did to the key code and keep only the
 * modifiers a shortcut can hold. A second test sends a release and a press through inputEvent()
 * and expects the same key naming and modifier filtering, plus the matching event type.
 */
#include "platform/keys/QtKeyEvents.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using platform::QtKeyEvents;

namespace {

TEST(QtKeyEventsTest, AKeyIsNamedByItsPlaceAndKeepsTheModifiersAShortcutHolds)
{
    // Each row holds the key code and modifiers as Qt reports them, then the combination expected.
    // Shift+1 arrives as Key_Exclam and must come out as Shift with Key_1, so that a shortcut
    // matches by key and not by the character typed.
    const struct {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QKeyCombination expected;
    } cases[] = {
        {"a letter", Qt::Key_V, Qt::ControlModifier, Qt::CTRL | Qt::Key_V},
        {"Shift+1 on the US layout", Qt::Key_Exclam, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_1},
        {"Shift+2", Qt::Key_At, Qt::ShiftModifier | Qt::AltModifier, Qt::SHIFT | Qt::ALT | Qt::Key_2},
        {"Shift+`", Qt::Key_AsciiTilde, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_QuoteLeft},
        {"Shift+/", Qt::Key_Question, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_Slash},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, Qt::SHIFT | Qt::Key_Tab},
        {"Super is Meta", Qt::Key_Down, Qt::MetaModifier, Qt::META | Qt::Key_Down},
        {"the Super key itself", Qt::Key_Meta, Qt::MetaModifier, QKeyCombination(Qt::Key_Super_L)},
        {"other modifiers are dropped", Qt::Key_F5, Qt::ControlModifier | Qt::GroupSwitchModifier,
         Qt::CTRL | Qt::Key_F5},
        // The keypad's digits and operators are not the main block's; its other keys are.
        {"keypad 1", Qt::Key_1, Qt::KeypadModifier, QKeyCombination(Qt::KeypadModifier, Qt::Key_1)},
        {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier,
         QKeyCombination(Qt::KeypadModifier | Qt::ControlModifier, Qt::Key_Asterisk)},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QKeyCombination(Qt::Key_Enter)},
        {"keypad Home, Num Lock off", Qt::Key_Home, Qt::KeypadModifier, QKeyCombination(Qt::Key_Home)},
        {"a Cyrillic letter stays itself", 0x416, Qt::NoModifier, QKeyCombination(Qt::Key(0x416))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(QtKeyEvents::combination(event), c.expected);
    }
}

TEST(QtKeyEventsTest, InputEventsCarryTheTypeKeyAndModifiers)
{
    // GroupSwitchModifier is there to be dropped: the event must come out with Control alone.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier | Qt::GroupSwitchModifier);
    const platform::InputEvent up = QtKeyEvents::inputEvent(release);
    EXPECT_EQ(up.type, platform::InputEvent::Type::keyUp);
    EXPECT_EQ(up.key, Qt::Key_Right);
    EXPECT_EQ(up.modifiers, Qt::ControlModifier);

    // The press arrives as an exclamation mark and must be renamed to Key_1 while Shift stays.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier);
    const platform::InputEvent down = QtKeyEvents::inputEvent(press);
    EXPECT_EQ(down.type, platform::InputEvent::Type::keyDown);
    EXPECT_EQ(down.key, Qt::Key_1);
    EXPECT_EQ(down.modifiers, Qt::ShiftModifier);
}

} // namespace
