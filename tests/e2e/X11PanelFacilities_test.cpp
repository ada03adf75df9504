// The panel's X11 facilities on the session's display: the mouse monitor sees presses in every
// application and tells the program's own windows apart; the panel focus takes the keyboard without the
// window manager while the application below stays the one in front; the key map finds digits by position.
#include "X11Display.h"
#include "support/Desktop.h"

#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11MouseMonitor.h"
#include "platform/x11/X11PanelFocus.h"
#include "platform/x11/X11Windows.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::MousePress;

namespace {

class X11PanelFacilitiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display.isValid())
            GTEST_SKIP() << "needs an X display with a window manager";
    }
    e2e::X11Display display;
};

TEST_F(X11PanelFacilitiesTest, TheMouseMonitorSeesPressesEverywhereAndKnowsItsOwnWindows)
{
    QWidget own(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    own.setGeometry(900, 600, 120, 80);
    own.show();
    ASSERT_TRUE(e2e::waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }, 3s));

    platform::x11::X11MouseMonitor monitor;
    QList<MousePress> presses;
    ASSERT_TRUE(monitor.start([&](const MousePress& press) {
        presses.append(press);
        monitor.stop(); // from inside the report, as closing the panel does
    }));
    e2e::click({200, 700});
    ASSERT_TRUE(e2e::waitUntil([&] { return presses.size() == 1; }, 3s));
    EXPECT_EQ(presses.at(0), (MousePress{MousePress::Button::left, QPoint(200, 700), false}));
    EXPECT_FALSE(monitor.isWatching());

    ASSERT_TRUE(monitor.start([&](const MousePress& press) { presses.append(press); }));
    e2e::moveMouse({950, 640});
    e2e::xdotool({"click", "3"});
    ASSERT_TRUE(e2e::waitUntil([&] { return presses.size() == 2; }, 3s));
    EXPECT_EQ(presses.at(1), (MousePress{MousePress::Button::right, QPoint(950, 640), true}));
    e2e::xdotool({"click", "4"}); // a wheel step is no press
    e2e::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(presses.size(), 2);
    monitor.stop();
}

TEST_F(X11PanelFacilitiesTest, ThePanelTakesTheKeyboardAndTheApplicationBelowStaysInFront)
{
    auto editor = std::make_unique<e2e::FixtureEditor>(QStringLiteral("Below The Panel"));
    ASSERT_NE(editor->pid, 0);
    ASSERT_TRUE(editor->activate());
    auto windows = std::make_shared<platform::x11::X11Windows>(display.connection, display.root);
    ASSERT_TRUE(e2e::waitUntil([&] { return windows->frontApplication().has_value(); }, 3s));

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    panel.setGeometry(100, 100, 200, 100);
    panel.show();
    ASSERT_TRUE(e2e::waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }, 3s));
    platform::x11::X11PanelFocus focus(display.connection, windows);
    ASSERT_TRUE(focus.take(quint32(panel.winId())));
    EXPECT_TRUE(focus.holds(quint32(panel.winId())));
    const auto front = windows->frontApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->pid, editor->pid) << "the window manager marks no window active, the editor stays in front";
    EXPECT_FALSE(windows->hasInputFocus(*front));

    panel.hide();
    ASSERT_TRUE(windows->activate(*front));
    EXPECT_TRUE(e2e::waitUntil([&] { return windows->hasInputFocus(*front); }, 3s));
    EXPECT_FALSE(focus.holds(quint32(panel.winId())));

    // The next test's windows may get the same ids: the window manager must have let go of this one.
    const quint32 gone = editor->window;
    editor.reset();
    EXPECT_TRUE(e2e::waitUntil([&] {
        const auto now = windows->frontApplication();
        return !now || now->window != gone;
    }, 3s));
}

TEST_F(X11PanelFacilitiesTest, TheKeyMapFindsTheNumberRowOnEveryLayout)
{
    platform::x11::X11KeyMap keyMap(display.connection);
    // Keycodes of the evdev number row (10 is "1") and the keypad's 2 (88).
    struct Case {
        const char* layout;
        quint32 keycode;
        std::optional<int> digit;
    };
    const Case cases[] = {{"us", 11, 2}, {"fr", 11, 2}, {"de", 17, 8}, {"us", 88, std::nullopt}, {"us", 24, std::nullopt}};
    e2e::KeyboardLayout layout(QStringLiteral("us"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.keycode));
        ASSERT_TRUE(layout.switchTo(c.layout));
        EXPECT_EQ(keyMap.digit(c.keycode), c.digit);
    }
}

} // namespace
