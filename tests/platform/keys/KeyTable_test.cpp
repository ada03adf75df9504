/*
 * One table ties a key code to its X keysym, modifier bit, shown name, menu character and Qt key,
 * and these tests look it up in both directions. A code has one keysym, but several keysyms or Qt
 * keys may lead to the same code. A failed lookup gives no value, an empty string or zero,
 * depending on what the function returns.
 */
#include "platform/keys/KeyCodes.h"
#include "platform/keys/KeyTable.h"

#include <gtest/gtest.h>

using platform::KeyTable;
namespace ModifierFlag = platform::ModifierFlag;

namespace {

TEST(KeyTableTest, EveryWritableKeyCodeRoundTripsThroughItsKeysym)
{
    int mapped = 0;
    for (quint32 code = 0; code < 128; ++code) {
        const auto keysym = KeyTable::keysym(quint16(code));
        if (!keysym)
            continue;
        ++mapped;
        // Also fails if two codes share a keysym, since the way back can give only one of them.
        EXPECT_EQ(KeyTable::keyCode(*keysym), quint16(code)) << "key code " << code;
    }
    // Letters, digits, punctuation, editing and navigation keys, modifiers, F1-F20 and the keypad.
    EXPECT_GE(mapped, 100);
}

TEST(KeyTableTest, KnownKeysMapToTheirKeysyms)
{
    // Letters, digits and space have their character code as keysym; the other keys here use X's
    // values from 0xff00 up.
    const struct {
        quint16 keyCode;
        quint32 keysym;
    } cases[] = {
        {12, 'q'}, {13, 'w'}, {9, 'v'}, {8, 'c'}, {7, 'x'}, {0, 'a'}, {18, '1'}, {29, '0'},
        {48, 0xff09}, {49, ' '}, {53, 0xff1b}, {51, 0xff08}, {36, 0xff0d},
        {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52},
        // The left-hand modifier keys: Ctrl, Alt, Shift, Super.
        {55, 0xffe3}, {58, 0xffe9}, {56, 0xffe1}, {59, 0xffeb},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyTable::keysym(c.keyCode), c.keysym) << "key code " << c.keyCode;
}

TEST(KeyTableTest, ReadsOtherSpellingsOfAKeyAndRefusesUnknownOnes)
{
    EXPECT_EQ(KeyTable::keyCode('V'), quint16(9));       // Shift or Caps Lock held
    EXPECT_EQ(KeyTable::keyCode('!'), quint16(18));      // Shift+1 on the US layout
    EXPECT_EQ(KeyTable::keyCode(0xfe20), quint16(48));   // ISO_Left_Tab is Shift+Tab
    EXPECT_EQ(KeyTable::keyCode(0xffe4), quint16(54));   // Control_R
    // X writes such a keysym as 0x1000000 plus the Unicode value, here U+0416. No key is guessed
    // for it.
    EXPECT_EQ(KeyTable::keyCode(0x1000416), std::nullopt); // a Cyrillic letter
    EXPECT_EQ(KeyTable::keysym(10), std::nullopt);       // no key on this code
    EXPECT_EQ(KeyTable::keysym(52), std::nullopt);
}

TEST(KeyTableTest, ModifierBitsTranslateToTheirKeysBothWays)
{
    const struct {
        quint32 flag;
        quint16 left;
        quint16 right;
    } cases[] = {
        {ModifierFlag::ctrl, 55, 54},
        {ModifierFlag::alt, 58, 61},
        {ModifierFlag::shift, 56, 60},
        {ModifierFlag::super, 59, 62},
    };
    for (const auto& c : cases) {
        // A flag leads to the left-hand key only, while both keys lead back to the flag.
        EXPECT_EQ(KeyTable::modifierKeyCode(c.flag), c.left);
        EXPECT_EQ(KeyTable::modifierFlag(c.left), c.flag);
        EXPECT_EQ(KeyTable::modifierFlag(c.right), c.flag);
    }
    // Two flags together name no single key.
    EXPECT_EQ(KeyTable::modifierKeyCode(ModifierFlag::ctrl | ModifierFlag::shift), std::nullopt);
    EXPECT_EQ(KeyTable::modifierFlag(9), 0u);
}

TEST(KeyTableTest, NameMenuKeyAndQtKeyOfAKeyComeFromItsOneRow)
{
    // Codes 36 and 76 share a name and a menu character, and only the Qt key tells them apart. A
    // key may have a menu character without a name, as Home does, or neither, as F1.
    const struct {
        quint16 keyCode;
        const char* name;
        QString menuKey;
        int qtKey;
    } cases[] = {
        {0, "A", "a", Qt::Key_A},
        {18, "1", "1", Qt::Key_1},
        {42, "\\", "\\", Qt::Key_Backslash},
        {36, "Enter", "\r", Qt::Key_Return},
        {76, "Enter", "\r", Qt::Key_Enter},
        {49, "Space", " ", Qt::Key_Space},
        {53, "Esc", "\x1b", Qt::Key_Escape},
        {123, "\u2190", QString(QChar(0xF702)), Qt::Key_Left},
        {126, "\u2191", QString(QChar(0xF700)), Qt::Key_Up},
        {115, "", QString(QChar(0xF729)), Qt::Key_Home},
        {122, "", "", Qt::Key_F1},
        {55, "", "", Qt::Key_Control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyTable::name(c.keyCode), QString::fromUtf8(c.name));
        EXPECT_EQ(KeyTable::menuKey(c.keyCode), c.menuKey);
        EXPECT_EQ(KeyTable::keyCodeForQtKey(c.qtKey), c.keyCode);
    }
    // Other spellings Qt uses for a key, and keys the model has no code for.
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_Backtab), quint16(48));
    // Qt's Meta is the Super key here, the same code 59 as in the modifier test.
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_Meta), quint16(59));
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_Exclam), quint16(18));
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_F21), std::nullopt);
    EXPECT_EQ(KeyTable::name(10), QString());
    EXPECT_EQ(KeyTable::menuKey(10), QString());
}

} // namespace
