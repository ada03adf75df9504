/*
 * Steps a permission monitor through grants and withdrawals on the fake clock and compares its
 * mode, its signals and its log. A check runs when monitoring starts and then once a second; a
 * change of desktop access switches the mode within that check, while the signals wait in the main
 * queue. The tests therefore advance the clock once for the check and again by 0 ms for the
 * signal. The last test adds a tap manager that polls for the same permission.
 */
#include "system/PermissionManager.h"

#include "system/EventTapManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEnvironment;
using testsupport::LogCapture;
using testsupport::ScopedConfigDir;
using testsupport::ScopedEnv;

namespace {

// Collects the monitor's two signals as words in one list, so a test can compare their order as
// well as their number.
class PermissionManagerTest : public ::testing::Test {
protected:
    PermissionManagerTest()
    {
        // A value inherited from the shell would make the monitor log at each check and upset the
        // line counts; the scoped variable puts it back afterwards.
        env.unset("VENDRIGAL_PERMISSION_DEBUG_LOGS");
        QObject::connect(&permissions, &PermissionManager::becameOperational, [this] { announced.append("operational"); });
        QObject::connect(&permissions, &PermissionManager::becameDegraded, [this] { announced.append("degraded"); });
    }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    QStringList permissionLines() const { return log.lines.filter("[PermissionManager] ax="); }

    // Members are built in this order and destroyed in reverse, so the fakes, the fresh settings
    // folder and the log capture are in place before the monitor exists and outlast it.
    ScopedEnv env;
    FakeEnvironment environment;
    ScopedConfigDir config;
    LogCapture log;
    PermissionManager permissions;
    QStringList announced;
};

TEST_F(PermissionManagerTest, GrantWithdrawRegrantAndTerminateSwitchTheModes)
{
    fakes().permissions->desktopAccess = true;
    permissions.startMonitoring();
    // The mode flips at once; the listeners hear of it on the main queue.
    EXPECT_TRUE(permissions.isOperational());
    EXPECT_TRUE(permissions.hasDesktopAccess());
    EXPECT_TRUE(announced.isEmpty());
    // Runs what is already queued without moving the clock, so no further check can take part in
    // the result.
    fakes().time->advance(0ms);
    EXPECT_EQ(announced, QStringList{"operational"});
    EXPECT_EQ(log.lines.filter("[PermissionManager]"),
              QStringList({"[PermissionManager] ax=true screen=false operational=false",
                           "[PermissionManager] Transitioning to operational mode",
                           "[PermissionManager] Operational mode restored, shortcuts reloaded"}));

    log.lines.clear();
    fakes().permissions->desktopAccess = false;
    fakes().time->advance(1000ms);
    EXPECT_FALSE(permissions.isOperational());
    fakes().time->advance(0ms);
    EXPECT_EQ(announced, QStringList({"operational", "degraded"}));
    // The status line carries the mode from before this check's switch: access already reads false
    // while operational still reads true.
    EXPECT_EQ(log.lines.filter("[PermissionManager]"),
              QStringList({"[PermissionManager] ax=false screen=false operational=true",
                           "[PermissionManager] Entering degraded mode — X11 input access lost"}));

    // Granted again: operational without a restart.
    fakes().permissions->desktopAccess = true;
    fakes().time->advance(1000ms);
    EXPECT_TRUE(permissions.isOperational());
    fakes().time->advance(0ms);
    EXPECT_EQ(announced, QStringList({"operational", "degraded", "operational"}));

    // Terminating: later ticks do nothing, whatever the permission says.
    permissions.markTerminating();
    EXPECT_TRUE(permissions.isTerminating());
    // Desktop access is still granted here, so it is the terminating mark alone that ends the
    // operational mode.
    EXPECT_FALSE(permissions.isOperational());
    log.lines.clear();
    fakes().permissions->desktopAccess = false;
    fakes().time->advance(3000ms);
    EXPECT_TRUE(log.lines.filter("[PermissionManager]").isEmpty());
    EXPECT_EQ(announced.size(), 3) << "nothing is announced while terminating";
}

TEST_F(PermissionManagerTest, AMonitorGoneBeforeItsAnnouncementLeavesNothingBehind)
{
    // A monitor of its own, because the test has to destroy it between the switch and the queued
    // signal; the fixture's monitor lives until the end.
    auto monitor = std::make_unique<PermissionManager>();
    QObject::connect(monitor.get(), &PermissionManager::becameOperational, [this] { announced.append("operational"); });
    fakes().permissions->desktopAccess = true;
    monitor->startMonitoring();
    monitor.reset();
    fakes().time->runUntilIdle();
    EXPECT_TRUE(announced.isEmpty()) << "a monitor that is gone announces nothing";
    // The line proves that the grant was noticed, so the empty list comes from the monitor's end
    // and not from a missed switch.
    EXPECT_TRUE(log.lines.contains("[PermissionManager] Operational mode restored, shortcuts reloaded"));
}

TEST_F(PermissionManagerTest, LaunchWithoutPermissionStaysQuietUntilGranted)
{
    permissions.startMonitoring();
    fakes().time->advance(5000ms);
    EXPECT_FALSE(permissions.isOperational());
    EXPECT_TRUE(announced.isEmpty()) << "missing permission at launch is no error";
    EXPECT_EQ(permissionLines(), QStringList({"[PermissionManager] ax=false screen=false operational=false"}));
}

TEST_F(PermissionManagerTest, LogsOnChangeOnlyUnlessDebugLogsAreOn)
{
    struct Case {
        bool debugLogs;
        int expectedLines;
    };
    // With debug logs each check writes a line: the first one plus 3 + 3 + 2 + 2 ticks make 11.
    // Otherwise there are 5: the first check, screen on, screen off, access on with
    // operational=false, and one tick later the same access with operational=true. The case
    // without debug logs comes first because the variable stays set once the other case has set
    // it.
    for (const Case& c : {Case{false, 5}, Case{true, 11}}) {
        SCOPED_TRACE(c.debugLogs ? "debug logs" : "on change");
        if (c.debugLogs)
            env.set("VENDRIGAL_PERMISSION_DEBUG_LOGS", "1");
        PermissionManager monitor;
        log.lines.clear();
        fakes().permissions->desktopAccess = false;
        fakes().permissions->screenCapture = false;
        monitor.startMonitoring(); // line: first check
        fakes().time->advance(3000ms);
        fakes().permissions->screenCapture = true; // line: screen changed, mode unchanged
        fakes().time->advance(3000ms);
        EXPECT_FALSE(monitor.isOperational()) << "screen recording never changes the mode";
        fakes().permissions->screenCapture = false; // line
        fakes().time->advance(2000ms);
        fakes().permissions->desktopAccess = true; // line
        fakes().time->advance(2000ms);
        monitor.stopMonitoring();
        EXPECT_EQ(permissionLines().size(), c.expectedLines) << permissionLines().join('\n').toStdString();
        fakes().time->runUntilIdle();
    }
}

TEST_F(PermissionManagerTest, GrantRaceInstallsExactlyOneTap)
{
    // Whichever notices the grant first, the tap's own re-check or the monitor's recovery, one tap results.
    struct Case {
        const char* name;
        std::chrono::milliseconds tapStartsAt;
        std::chrono::milliseconds grantAt;
    };
    const Case cases[] = {
        {"re-check first", 0ms, 900ms},
        {"monitor first", 500ms, 900ms},
        {"same tick", 0ms, 1000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case, so the install count starts at zero and no timer of an
        // earlier case is left on the clock.
        FakeEnvironment local;
        auto& fake = local.fakes;
        EventTapManager tap;
        const auto passThrough = [](const platform::InputEvent& event) { return std::optional(event); };
        // Declared after the tap and so destroyed before it: the listener below holds a reference
        // to the tap and must not outlive it.
        PermissionManager monitor;
        // As the delegate listens: a tap that is not running yet is started.
        QObject::connect(&monitor, &PermissionManager::becameOperational, [&tap, passThrough] {
            if (!tap.isRunning)
                tap.start(passThrough);
        });
        monitor.startMonitoring();
        fake.time->advance(c.tapStartsAt);
        tap.start(passThrough);
        // The clock already stands at the tap's start, so only the rest is added: for 500 ms and
        // 900 ms it moves another 400 ms.
        fake.time->advance(c.grantAt - c.tapStartsAt);
        fake.permissions->desktopAccess = true;
        fake.time->advance(3000ms);
        EXPECT_EQ(fake.eventTap->installCount, 1);
        EXPECT_TRUE(tap.isRunning);
        EXPECT_FALSE(tap.timer) << "the re-check ends once the tap is in";
        monitor.stopMonitoring();
        tap.stop();
    }
}

} // namespace
