/*
 * Checks how a screen is chosen for a rectangle, for an application's focused window and for the
 * place where the user is working. The fixture puts two screens, a focused window and a mouse
 * position into the fake platform, and ScreenHelper reads them from there. The permission flags
 * are set directly on an unstarted monitor, so no clock is involved. Results are compared by
 * screen name, with "none" for no screen.
 */
#include "system/ScreenHelper.h"

#include "system/PermissionManager.h"
#include "system/ScopedPermissions.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::ScreenInfo;
using testsupport::FakeEnvironment;

namespace {

// The second rectangle leaves out a strip of 24 pixels at the top: a 1000 x 800 screen keeps 776
// rows, starting at y = 24.
ScreenInfo screen(const char* name, QRect frame)
{
    return {nullptr, QString::fromLatin1(name), frame, frame.adjusted(0, 24, 0, 0)};
}

// Two 1000 x 800 screens side by side, left then right.
class ScreenHelperTest : public ::testing::Test {
protected:
    ScreenHelperTest()
    {
        // The order matters: the earlier screen wins a tie and is the last resort when nothing
        // else decides.
        fakes().screens->list = {screen("left", QRect(0, 0, 1000, 800)), screen("right", QRect(1000, 0, 1000, 800))};
    }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    static QString nameOf(const std::optional<ScreenInfo>& info) { return info ? info->name : QStringLiteral("none"); }

    // An application whose focused window has the frame; none when the frame is empty.
    platform::RunningApp appWithWindow(qint64 pid, QRect frame)
    {
        platform::RunningApp app{pid, quint32(pid), "editor", "org.example.editor", "Editor"};
        // An empty frame adds no entry but does not remove an older one for the same process id
        // either.
        if (!frame.isEmpty())
            fakes().windows->windowsByPid.insert(pid, {quint32(pid), "doc", frame});
        return app;
    }

    FakeEnvironment environment;
    PermissionManager permissions;
    // Starts with all flags off. It writes the saved flags back when destroyed, so it has to be
    // declared after the monitor it refers to.
    testsupport::ScopedPermissions access{permissions, {}};
};

TEST_F(ScreenHelperTest, FrameGoesToTheScreenItOverlapsMost)
{
    struct Case {
        const char* name;
        QRect frame;
        const char* expected;
    };
    // The first frame covers x = 600 to 1599: 400 x 300 pixels lie on the left screen and 600 x
    // 300 on the right, so the right one wins. In the third row both shares are 500 x 300.
    const Case cases[] = {
        {"600 on the right, 400 on the left", QRect(600, 100, 1000, 300), "right"},
        {"400 on the right, 600 on the left", QRect(400, 100, 1000, 300), "left"},
        {"split exactly in half: the earlier screen", QRect(500, 100, 1000, 300), "left"},
        {"on no screen: the first screen", QRect(5000, 5000, 100, 100), "left"},
        {"wholly on the right", QRect(1200, 200, 100, 100), "right"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(ScreenHelper::screenForFrame(c.frame)), c.expected) << c.name;

    fakes().screens->list = {screen("only", QRect(0, 0, 1000, 800))};
    EXPECT_EQ(nameOf(ScreenHelper::screenForFrame(QRect(5000, 5000, 10, 10))), "only");
    fakes().screens->list.clear();
    EXPECT_EQ(nameOf(ScreenHelper::screenForFrame(QRect(0, 0, 10, 10))), "none");
}

TEST_F(ScreenHelperTest, TargetScreenFollowsMouseThenFrontWindowThenMainThenFirst)
{
    struct Case {
        const char* name;
        QPoint mouse;
        bool desktopAccess;
        QRect frontWindow; // empty: the window cannot be read
        std::optional<int> mainIndex;
        const char* expected;
    };
    const QPoint offScreen(-50, -50);
    // In the first five rows the next source that has an answer would name the other screen, so a
    // wrong order of the sources shows up. A screen 1000 wide from x = 0 ends at pixel 999, which
    // is why x = 1000 counts as the right one.
    const Case cases[] = {
        {"mouse on the right", QPoint(1500, 400), true, QRect(100, 100, 200, 200), 0, "right"},
        {"mouse on the left edge pixel", QPoint(0, 0), true, QRect(), 1, "left"},
        {"right edge belongs to the next screen", QPoint(1000, 10), false, QRect(), 0, "right"},
        {"mouse lost: front window on the right", offScreen, true, QRect(1100, 100, 200, 200), 0, "right"},
        {"mouse lost, window unreadable: main screen", offScreen, true, QRect(), 1, "right"},
        {"no permission: straight to the main screen", offScreen, false, QRect(1100, 100, 200, 200), 0, "left"},
        {"no main screen: the first", offScreen, false, QRect(), std::nullopt, "left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row uses the same process id, so a window left from an earlier row would make an
        // unreadable window readable again.
        fakes().windows->windowsByPid.clear();
        fakes().screens->mouse = c.mouse;
        fakes().screens->mainIndex = c.mainIndex;
        // The operational flag stays off throughout: reading the front window depends on desktop
        // access, not on the mode.
        access.set({c.desktopAccess, false, false});
        fakes().windows->front = appWithWindow(4242, c.frontWindow);
        EXPECT_EQ(nameOf(ScreenHelper::resolveTargetScreen(permissions)), c.expected);
    }
}

TEST_F(ScreenHelperTest, ScreenOfAnApplicationNeedsPermissionAReadableWindowAndAnotherProcess)
{
    access.set({true, false, false});
    const QRect onRight(1100, 100, 200, 200);
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(appWithWindow(4242, onRight), permissions)), "right");
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(std::nullopt, permissions)), "none");
    // A new process id, because the window stored for 4242 above is still in the fake and would be
    // found.
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(appWithWindow(4343, QRect()), permissions)), "none");
    // The window is readable here, so the refusal can only come from the process id 0.
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(appWithWindow(0, onRight), permissions)), "none");
    const platform::RunningApp self = appWithWindow(QCoreApplication::applicationPid(), onRight);
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(self, permissions)), "none")
        << "never this program itself";
    access.set({false, false, false});
    // The same application and window as in the first check; only the access flag differs.
    EXPECT_EQ(nameOf(ScreenHelper::resolveScreen(appWithWindow(4242, onRight), permissions)), "none");
}

// What a desktop without a session reports: no front application, then no screen at all.
TEST_F(ScreenHelperTest, WorksWithoutAFrontApplicationOrAnyScreen)
{
    access.set({true, false, false});
    fakes().windows->front = std::nullopt;
    fakes().screens->mouse = QPoint(-50, -50);
    fakes().screens->mainIndex = 1;
    EXPECT_EQ(nameOf(ScreenHelper::resolveTargetScreen(permissions)), "right");
    fakes().screens->list.clear();
    // The index 1 would point past the end of the list just emptied.
    fakes().screens->mainIndex = std::nullopt;
    EXPECT_EQ(nameOf(ScreenHelper::resolveTargetScreen(permissions)), "none");
}

} // namespace
