#include "platform/keys/KeyCodes.h"
#include "platform/keys/QtKeyEvents.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using platform::QtKeyEvents;
namespace ModifierFlag = platform::ModifierFlag;

namespace {

TEST(QtKeyEventsTest, KeyCodesComeFromTheKeysymElseFromTheQtKey)
{
    const struct {
        int qtKey;
        quint32 keysym;
        std::optional<quint16> expected;
    } cases[] = {
        {Qt::Key_V, 'v', 9},
        {Qt::Key_V, 0, 9},                  // no keysym (another platform): the Qt key
        {Qt::Key_Exclam, '!', 18},          // Shift+1
        {Qt::Key_Down, 0xff54, 125},
        {Qt::Key_Down, 0, 125},
        {Qt::Key_Backtab, 0xfe20, 48},
        {Qt::Key_F5, 0, 96},
        {Qt::Key_Escape, 0, 53},
        {0x416, 0x6f6, std::nullopt},       // a Cyrillic letter
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier, 0, c.keysym, 0);
        EXPECT_EQ(QtKeyEvents::keyCode(event), c.expected) << c.qtKey << " " << c.keysym;
    }
}

TEST(QtKeyEventsTest, ModifiersTranslateToTheModelBits)
{
    EXPECT_EQ(QtKeyEvents::modifierFlags(Qt::ControlModifier), ModifierFlag::ctrl);
    EXPECT_EQ(QtKeyEvents::modifierFlags(Qt::AltModifier), ModifierFlag::alt);
    EXPECT_EQ(QtKeyEvents::modifierFlags(Qt::ShiftModifier), ModifierFlag::shift);
    EXPECT_EQ(QtKeyEvents::modifierFlags(Qt::MetaModifier), ModifierFlag::super);
    EXPECT_EQ(QtKeyEvents::modifierFlags(Qt::ControlModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier),
              ModifierFlag::ctrl);

    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, 0, 0xff53, 0);
    const platform::InputEvent input = QtKeyEvents::inputEvent(release);
    EXPECT_EQ(input.type, platform::InputEvent::Type::keyUp);
    EXPECT_EQ(input.keyCode, platform::KeyCode::rightArrow);
    EXPECT_EQ(input.modifierFlags, ModifierFlag::ctrl);
}

} // namespace
