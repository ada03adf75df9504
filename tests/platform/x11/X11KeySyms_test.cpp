/*
 * Checks how Qt key combinations become X keysyms and how a hot key is described in text. The
 * first test runs a table through X11KeySyms::keysym, where a key without a keysym gives nullopt.
 * The second checks the text that X11HotKeys::describe builds from the keysym and the modifiers.
 */
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeySyms.h"

#include <gtest/gtest.h>

using platform::x11::X11KeySyms;

TEST(X11KeySyms, KeysMapToTheKeysymsTheyArePressedAndGrabbedBy)
{
    // Letters map to the lower-case keysym although Qt's key codes are the capitals. Function keys
    // count up from F1: F5 is 0xffbe + 4 = 0xffc2 and F35 is 0xffbe + 34 = 0xffe0. Keypad digits
    // count up from 0xffb0 in the same way.
    const struct {
        QKeyCombination key;
        std::optional<xcb_keysym_t> keysym;
    } cases[] = {
        {Qt::Key_Q, 'q'}, {Qt::Key_V, 'v'}, {Qt::Key_A, 'a'}, {Qt::Key_Z, 'z'}, {Qt::Key_1, '1'}, {Qt::Key_0, '0'},
        {Qt::Key_Space, ' '}, {Qt::Key_QuoteLeft, '`'}, {Qt::Key_Backslash, '\\'}, {Qt::Key_Equal, '='},
        {Qt::Key_Tab, 0xff09}, {Qt::Key_Escape, 0xff1b}, {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},
        {Qt::Key_Enter, 0xff8d}, {Qt::Key_Delete, 0xffff}, {Qt::Key_Home, 0xff50},
        {Qt::Key_Left, 0xff51}, {Qt::Key_Up, 0xff52}, {Qt::Key_Right, 0xff53}, {Qt::Key_Down, 0xff54},
        {Qt::Key_F1, 0xffbe}, {Qt::Key_F5, 0xffc2}, {Qt::Key_F17, 0xffce}, {Qt::Key_F35, 0xffe0},
        // The modifier keys pressed are the left-hand ones.
        {Qt::Key_Control, 0xffe3}, {Qt::Key_Alt, 0xffe9}, {Qt::Key_Shift, 0xffe1}, {Qt::Key_Super_L, 0xffeb},
        // Modifiers held play no part; the keypad flag names the keypad's key.
        {Qt::CTRL | Qt::SHIFT | Qt::Key_V, 'v'},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_0), 0xffb0},
        {QKeyCombination(Qt::KeypadModifier | Qt::AltModifier, Qt::Key_9), 0xffb9},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus), 0xffab},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Home), 0xff50},
        {Qt::Key_Help, std::nullopt}, {Qt::Key(0x416), std::nullopt}, {Qt::Key_unknown, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11KeySyms::keysym(c.key), c.keysym) << c.key.toCombined();
}

TEST(X11HotKeys, DescribesAGrabByItsKeysymAndXModifiers)
{
    const platform::x11::X11HotKeys hotKeys(nullptr, 0);
    EXPECT_EQ(hotKeys.describe(Qt::CTRL | Qt::ALT | Qt::Key_Backspace), "keysym=0xff08, mods=Control+Alt");
    // The modifiers are named in a fixed order, not in the order given: Alt with Shift reads
    // "Shift+Alt". Without modifiers the text says "none", as it does for a key without a keysym.
    EXPECT_EQ(hotKeys.describe(Qt::ALT | Qt::SHIFT | Qt::Key_C), "keysym=0x63, mods=Shift+Alt");
    EXPECT_EQ(hotKeys.describe(Qt::META | Qt::Key_F5), "keysym=0xffc2, mods=Super");
    EXPECT_EQ(hotKeys.describe(Qt::CTRL | Qt::Key_Space), "keysym=0x20, mods=Control");
    EXPECT_EQ(hotKeys.describe(QKeyCombination(Qt::Key_F17)), "keysym=0xffce, mods=none");
    EXPECT_EQ(hotKeys.describe(Qt::ALT | Qt::Key_Help), "keysym=none, mods=Alt");
}
