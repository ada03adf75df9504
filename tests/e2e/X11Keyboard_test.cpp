#include "X11Display.h"

#include "platform/keys/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

using platform::RunningApp;
namespace ModifierFlag = platform::ModifierFlag;

using namespace std::chrono_literals;

namespace {

class X11KeyboardTest : public testing::Test {
protected:
    void TearDown() override { e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")}); }

    // Presses and lets the event loop run until the keyboard reports the last event sent.
    static bool press(quint16 keyCode, quint32 modifierFlags, const RunningApp& target)
    {
        std::optional<bool> sent;
        platform::keyboard().press(keyCode, modifierFlags, target, [&sent](bool result) { sent = result; });
        e2e::waitUntil([&] { return sent.has_value(); }, 5s);
        return sent.value_or(false);
    }

    RunningApp frontApp(qint64 pid)
    {
        std::optional<RunningApp> front;
        e2e::waitUntil([&] {
            front = platform::windows().frontApplication();
            return front && front->pid == pid;
        }, 5s);
        return front.value_or(RunningApp{});
    }

};

TEST_F(X11KeyboardTest, CtrlVPastesTheClipboardIntoTheTarget)
{
    e2e::ClipboardOwner clipboard("pasted by Vendrigal");
    e2e::FixtureEditor editor;
    const RunningApp target = frontApp(editor.pid);
    ASSERT_EQ(target.pid, editor.pid);

    EXPECT_TRUE(press(platform::KeyCode::v, ModifierFlag::ctrl, target));
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text=pasted by Vendrigal")));
}

TEST_F(X11KeyboardTest, AKeyTheUserStillHoldsIsReleasedBeforeTheCombination)
{
    e2e::ClipboardOwner clipboard("no alt");
    e2e::FixtureEditor editor;
    const RunningApp target = frontApp(editor.pid);
    // The user still holds Alt from the hot key.
    ASSERT_EQ(e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt")}), 0);
    ASSERT_TRUE(editor.waitForLine([](const QString& line) { return line.startsWith("key-press keysym=0xffe9"); }));

    EXPECT_TRUE(press(platform::KeyCode::v, ModifierFlag::ctrl, target));

    // Ctrl+V arrives without Alt (Ctrl+Alt+V would paste nothing).
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("key-press keysym=0x76 mods=ctrl")));
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text=no alt")));
}

TEST_F(X11KeyboardTest, KeysForAnotherApplicationActivateItFirst)
{
    e2e::FixtureEditor target(QStringLiteral("Target"));
    const RunningApp targetApp = frontApp(target.pid);
    e2e::FixtureEditor other(QStringLiteral("Other"));
    ASSERT_EQ(frontApp(other.pid).pid, other.pid);

    EXPECT_TRUE(press(platform::KeyCode::a, 0, targetApp));
    EXPECT_TRUE(target.waitForLine(QStringLiteral("text=a")));
    EXPECT_FALSE(other.lines.contains(QStringLiteral("text=a")));
}

} // namespace
