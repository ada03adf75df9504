#include "X11Display.h"

#include "platform/x11/X11Windows.h"

#include <gtest/gtest.h>

using platform::RunningApp;
using platform::x11::X11Windows;

using namespace std::chrono_literals;

namespace {

class X11WindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display.isValid())
            GTEST_SKIP() << "needs an X display with a window manager";
    }
    e2e::X11Display display;
};

TEST_F(X11WindowsTest, ReadsTheFrontApplicationItsTitleAndItsFrame)
{
    e2e::FixtureEditor editor(QStringLiteral("Notes — Ünïcode"));
    ASSERT_NE(editor.pid, 0);
    X11Windows windows(display.connection, display.root);

    ASSERT_TRUE(e2e::waitUntil([&] {
        const auto front = windows.frontApplication();
        return front && front->pid == editor.pid;
    }, 5s));
    const RunningApp front = *windows.frontApplication();
    EXPECT_EQ(front.window, editor.window);
    EXPECT_EQ(front.wmClass, QStringLiteral("vendrigal-fixture-editor"));
    EXPECT_EQ(front.bundleIdentifier, QStringLiteral("vendrigal-fixture-editor"));

    const auto info = windows.focusedWindow(front);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->id, editor.window);
    EXPECT_EQ(info->title, QStringLiteral("Notes — Ünïcode"));
    // The frame includes the window manager's decoration around the 480x320 client area.
    EXPECT_GT(info->frame.width(), 480);
    EXPECT_GT(info->frame.height(), 320);
    EXPECT_TRUE(windows.hasInputFocus(front));
}

TEST_F(X11WindowsTest, ActivatesAnApplicationBehindAnother)
{
    e2e::FixtureEditor first(QStringLiteral("First"));
    X11Windows windows(display.connection, display.root);
    ASSERT_TRUE(e2e::waitUntil([&] { return windows.frontApplication() && windows.frontApplication()->pid == first.pid; }, 5s));
    const RunningApp firstApp = *windows.frontApplication();

    e2e::FixtureEditor second(QStringLiteral("Second"));
    ASSERT_TRUE(e2e::waitUntil([&] { return windows.frontApplication() && windows.frontApplication()->pid == second.pid; }, 5s));
    EXPECT_FALSE(windows.hasInputFocus(firstApp));

    ASSERT_TRUE(windows.activate(firstApp));
    EXPECT_TRUE(e2e::waitUntil([&] { return windows.hasInputFocus(firstApp); }, 2s));
    EXPECT_EQ(windows.frontApplication()->pid, first.pid);
}

TEST_F(X11WindowsTest, AWindowThatClosedCannotBeReadOrActivated)
{
    X11Windows windows(display.connection, display.root);
    RunningApp gone;
    {
        e2e::FixtureEditor editor;
        ASSERT_TRUE(e2e::waitUntil([&] { return windows.frontApplication() && windows.frontApplication()->pid == editor.pid; }, 5s));
        gone = *windows.frontApplication();
    }
    EXPECT_TRUE(e2e::waitUntil([&] { return !windows.focusedWindow(gone).has_value(); }, 2s));
    EXPECT_FALSE(windows.activate(gone));
    EXPECT_FALSE(windows.hasInputFocus(gone));
}

} // namespace
