#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;
using platform::fake::RecordedEvent;
namespace ModifierFlag = platform::ModifierFlag;

namespace {

RunningApp app(qint64 pid, const QString& wmClass)
{
    RunningApp a;
    a.pid = pid;
    a.window = quint32(pid * 16);
    a.wmClass = wmClass;
    return a;
}

class KeyboardTest : public testing::Test {
protected:
    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    const RunningApp editor = app(100, QStringLiteral("editor"));
    const RunningApp browser = app(200, QStringLiteral("browser"));
};

TEST_F(KeyboardTest, ACombinationIsModifierDownKeyDownKeyUpModifierUpTenMillisecondsApart)
{
    fakes.windows->focused = editor;
    EXPECT_TRUE(platform::keyboard().press(platform::KeyCode::v, ModifierFlag::command, std::nullopt));

    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("key down 55 -> editor")},
        {10ms, QStringLiteral("key down 9 -> editor")},
        {20ms, QStringLiteral("key up 9 -> editor")},
        {30ms, QStringLiteral("key up 55 -> editor")},
    };
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(KeyboardTest, SeveralModifiersGoDownInOrderAndComeUpInReverse)
{
    platform::keyboard().press(platform::KeyCode::s, ModifierFlag::shift | ModifierFlag::option | ModifierFlag::command
                                                         | ModifierFlag::control,
                               std::nullopt);
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"key down 55 -> none", "key down 58 -> none", "key down 56 -> none",
                           "key down 59 -> none", "key down 1 -> none", "key up 1 -> none", "key up 59 -> none",
                           "key up 56 -> none", "key up 58 -> none", "key up 55 -> none"}));
}

TEST_F(KeyboardTest, ASingleKeyIsDownAndUpWithoutModifiers)
{
    platform::keyboard().press(platform::KeyCode::rightArrow, 0, std::nullopt);
    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("key down 124 -> none")},
        {10ms, QStringLiteral("key up 124 -> none")},
    };
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(KeyboardTest, KeysStillHeldByTheUserAreReleasedBeforeTheCombination)
{
    // The user still holds Alt and C of the hot key Alt+C.
    fakes.keyboard->heldKeys = {platform::KeyCode::option, platform::KeyCode::c};
    platform::keyboard().press(platform::KeyCode::c, ModifierFlag::command, std::nullopt);

    const QStringList events = fakes.recorder->descriptions();
    ASSERT_EQ(events.size(), 6);
    EXPECT_EQ(events.mid(0, 2), QStringList({"release held 58", "release held 8"}));
    EXPECT_EQ(events.at(2), QStringLiteral("key down 55 -> none"));
    EXPECT_TRUE(fakes.keyboard->heldKeys.isEmpty());
}

TEST_F(KeyboardTest, ATargetWithTheFocusReceivesTheKeysWithoutBeingActivatedAgain)
{
    fakes.windows->focused = editor;
    EXPECT_TRUE(platform::keyboard().press(platform::KeyCode::v, ModifierFlag::command, editor));
    EXPECT_FALSE(fakes.recorder->descriptions().contains(QStringLiteral("activate editor")));
    EXPECT_EQ(fakes.recorder->events().first(), (RecordedEvent{0ms, QStringLiteral("key down 55 -> editor")}));
}

TEST_F(KeyboardTest, ATargetWithoutTheFocusIsActivatedFirst)
{
    fakes.windows->focused = browser;
    EXPECT_TRUE(platform::keyboard().press(platform::KeyCode::v, ModifierFlag::command, editor));
    const QStringList events = fakes.recorder->descriptions();
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events.first(), QStringLiteral("activate editor"));
    EXPECT_EQ(events.at(1), QStringLiteral("key down 55 -> editor"));
}

TEST_F(KeyboardTest, NoKeysAreSentWhenTheTargetNeverGetsTheFocus)
{
    fakes.windows->focused = browser;
    fakes.windows->activationMovesFocus = false;
    fakes.keyboard->heldKeys = {platform::KeyCode::option};

    EXPECT_FALSE(platform::keyboard().press(platform::KeyCode::v, ModifierFlag::command, editor));

    // One activation, then half a second of waiting; nothing typed into the browser, nothing released.
    EXPECT_EQ(fakes.recorder->descriptions(), QStringList({"activate editor"}));
    EXPECT_EQ(fakes.time->monotonic(), 500ms);
    EXPECT_EQ(fakes.keyboard->heldKeys, QList<quint16>({platform::KeyCode::option}));
}

} // namespace
