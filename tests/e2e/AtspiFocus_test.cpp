// The keyboard focus inside another application, as it reports it on the session's accessibility bus:
// Geany's document is text, its terminal tab a terminal.
#include "Geany.h"

#include "platform/AccessibleFocus.h"
#include "support/E2EHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

TEST(AtspiFocusTest, FollowsTheFocusFromADocumentToATerminalTab)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs an X display and a session bus";
    platform::AccessibleFocus& focus = platform::accessibleFocus();
    e2e::Geany geany(true);
    ASSERT_FALSE(geany.window().isEmpty()) << "Geany showed no window";
    const qint64 pid = geany.editor.process.processId();
    e2e::xdotool({"windowactivate", geany.window()});
    EXPECT_TRUE(e2e::waitUntil([&] { return focus.focusedRole(pid) == "text"; }, 10s))
        << focus.focusedRole(pid).value_or("nothing").toStdString();

    ASSERT_TRUE(geany.focusTerminal());
    EXPECT_TRUE(e2e::waitUntil([&] { return focus.focusedRole(pid) == "terminal"; }, 5s))
        << focus.focusedRole(pid).value_or("nothing").toStdString();
    // A process that reported nothing.
    EXPECT_EQ(focus.focusedRole(::getpid()), std::nullopt);
}

// Without the buses the program starts all the same, and says that it cannot follow the focus.
TEST(AtspiFocusTest, WithoutASessionBusTheProgramSaysSoAndRuns)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    e2e::VendrigalProcess app;
    app.environment().insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    app.start();
    EXPECT_TRUE(app.waitForLineStartingWith("[AccessibleFocus] No accessibility bus (")) << app.lines().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete."));
    EXPECT_EQ(app.terminate(), 0);
}

} // namespace
