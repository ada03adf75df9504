#include "app/AppDelegate.h"

#include "panel/CandidateSessionController.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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

} // namespace
