#include "app/AppDelegate.h"

#include "app/hud/FeedbackWindow.h"
#include "app/system/EventTapManager.h"
#include "app/system/PermissionManager.h"
#include "app/system/ScopedPermissions.h"
#include "panel/CandidateSessionController.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEnvironment;
using testsupport::LogCapture;
using testsupport::ScopedConfigDir;

namespace {

TEST(AppDelegateTest, LaunchPrintsItsLinesInOrderAndTheWorkflowRunsOnce)
{
    FakeEnvironment fakes;
    ScopedConfigDir config;
    LogCapture log;
    AppDelegate delegate;

    delegate.applicationDidFinishLaunching();
    const qsizetype firstLaunchLines = log.lines.size();
    delegate.applicationDidFinishLaunching();

    const QStringList appLines = log.lines.filter("[AppDelegate]");
    ASSERT_GE(appLines.size(), 6);
    EXPECT_EQ(appLines[0], "[AppDelegate] didFinishLaunching");
    EXPECT_EQ(appLines[1], "[AppDelegate] starting LocalBridgeServer immediately");
    EXPECT_EQ(appLines[2], "[AppDelegate] Vendrigal build launched at 2026-01-02 03:04:05 +0000");
    EXPECT_EQ(appLines[3], "[AppDelegate] startMainAppWorkflow entered");
    EXPECT_EQ(appLines[4], "[AppDelegate] LocalBridgeServer should already be running");
    EXPECT_TRUE(appLines[5].startsWith("[AppDelegate] Launch complete. isOperational=false canAX=false"));
    EXPECT_EQ(log.lines.indexOf("Vendrigal DevConfig:"), log.lines.indexOf(appLines[2]) + 1);

    const QStringList second = log.lines.mid(firstLaunchLines).filter("startMainAppWorkflow entered");
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(log.lines.count("[AppDelegate] Launch complete. isOperational=false canAX=false"), 1)
        << "the second workflow call stops after its first line";
    EXPECT_TRUE(delegate.hasStartedMainWorkflow);
}

TEST(AppDelegateTest, PanelUpdatesArePostedAndHoldTheDelegateWeakly)
{
    FakeEnvironment fakes;
    ScopedConfigDir config;
    LogCapture log;
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    auto onUpdate = delegate->controller->onUpdate;
    ASSERT_TRUE(onUpdate);

    onUpdate(CandidatePopupState{});
    delegate.reset();
    // The posted update finds the delegate gone and does nothing.
    EXPECT_NO_FATAL_FAILURE(fakes.fakes.time->runUntilIdle());
}

TEST(AppDelegateTest, LosingThePermissionStopsTapAndHotKeysWithOneMessageAndRegainingBringsThemBack)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    ScopedConfigDir config;
    LogCapture log;
    testsupport::ScopedPermissions savedFlags{false, false};
    AppDelegate delegate;
    fakes.permissions->accessibility = true;
    delegate.applicationDidFinishLaunching();
    fakes.time->advance(0ms);
    EXPECT_TRUE(delegate.eventTapManager->isRunning);
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);

    fakes.permissions->accessibility = false;
    fakes.time->advance(1000ms);
    fakes.time->advance(0ms);
    EXPECT_FALSE(delegate.eventTapManager->isRunning);
    EXPECT_FALSE(fakes.eventTap->isInstalled());
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
    // The message passes the gate that silences every other one while not operational.
    fakes.time->advance(0ms);
    ASSERT_TRUE(delegate.feedbackWindow);
    EXPECT_TRUE(delegate.feedbackWindow->isVisible());
    EXPECT_EQ(delegate.feedbackWindow->state.message(), "Permission removed. Restart Vendrigal.");

    fakes.permissions->accessibility = true;
    fakes.time->advance(1000ms);
    fakes.time->advance(0ms);
    EXPECT_TRUE(delegate.eventTapManager->isRunning);
    EXPECT_EQ(fakes.eventTap->installCount, 2);
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);

    delegate.applicationWillTerminate();
    PermissionManager::shared().lastLoggedPermissionState.reset();
}

} // namespace
