/*
 * Tests AppDelegate as a whole on the fake platform: the log of a launch, updates still queued
 * when the delegate goes, the loss and return of desktop access, the two routes to an action, and
 * what the HUD says after a copy. The first two tests build their own delegate without granting
 * access, so it launches as not operational; the others start from the launched fixture, which
 * grants it. Queued work runs only when a test moves the fake clock, so each change is followed by
 * a step of time before the checks.
 */
#include "LaunchedDelegate.h"

#include "hud/FeedbackWindow.h"
#include "hud/HudPresenter.h"
#include "app/menu/StatusMenuController.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "hud/HudText.h"
#include "support/WaitUntil.h"
#include "panel/session/CandidateSessionController.h"

#include <QDir>
#include <QFile>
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

    delegate.launch();
    // Marks where the second launch's output begins. That launch still logs that the workflow was
    // entered but must not reach "Launch complete" again, which the last two checks count.
    const qsizetype firstLaunchLines = log.lines.size();
    delegate.launch();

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
}

TEST(AppDelegateTest, PanelUpdatesArePostedAndHoldTheDelegateWeakly)
{
    FakeEnvironment fakes;
    ScopedConfigDir config;
    LogCapture log;
    // Held by pointer so that it can be destroyed while the fakes, and the update queued on them,
    // live on.
    auto delegate = std::make_unique<AppDelegate>();
    delegate->launch();
    delegate->panel().close(); // publishes the closed state
    delegate.reset();
    // The posted update finds the delegate gone and does nothing.
    EXPECT_NO_FATAL_FAILURE(fakes.fakes.time->runUntilIdle());
}

TEST_F(LaunchedDelegateTest, LosingThePermissionStopsTapAndHotKeysWithOneMessageAndRegainingBringsThemBack)
{
    EXPECT_TRUE(fakes().eventTap->isInstalled());
    EXPECT_EQ(fakes().hotKeys->registered.size(), 7);

    fakes().permissions->desktopAccess = false;
    // The loss is noticed by a check on the fake clock that falls due within this second; the zero
    // step after it runs what that check queued.
    fakes().time->advance(1000ms);
    fakes().time->advance(0ms);
    EXPECT_FALSE(fakes().eventTap->isInstalled());
    EXPECT_TRUE(fakes().hotKeys->registered.isEmpty());
    // The message passes the gate that silences every other one while not operational.
    fakes().time->advance(0ms);
    FeedbackWindow* hud = delegate.hud().window();
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->state.message(), "Permission removed. Restart Vendrigal.");

    fakes().permissions->desktopAccess = true;
    fakes().time->advance(1000ms);
    fakes().time->advance(0ms);
    EXPECT_TRUE(fakes().eventTap->isInstalled());
    // One install at launch and one after access came back.
    EXPECT_EQ(fakes().eventTap->installCount, 2);
    EXPECT_EQ(fakes().hotKeys->registered.size(), 7);
}

TEST_F(LaunchedDelegateTest, MenuItemsAndHotKeysReachTheDispatcher)
{
    // Read from the settings, so the simulated press follows the binding in use.
    const Shortcut clearQueue = delegate.parts().settings().shortcut(ShortcutAction::clearQueue);
    struct Case {
        const char* name;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"menu item", [this] { delegate.statusMenu().handleMenuAction(ShortcutAction::clearQueue); }},
        {"hot key", [this, clearQueue] { fakes().hotKeys->press(clearQueue.combination()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.parts().history().add(QStringLiteral("queued"));
        fakes().time->runUntilIdle();
        c.trigger();
        fakes().time->runUntilIdle();
        EXPECT_TRUE(delegate.parts().history().items().isEmpty());
    }
}

// A copy's count is shown once the settings file holds the entry; a copy the file could not take says so
// instead, and is not counted as kept.
TEST_F(LaunchedDelegateTest, ACopyIsCountedOnceItsFileHoldsItAndOneItCouldNotTakeSaysSo)
{
    // Hides the HUD first, so that text left by an earlier copy cannot end the wait. Each try runs
    // the work due on the fake clock, and if no text shows within 10 s the empty result fails the
    // comparison.
    const auto hudAfterCopy = [this](const QString& text) {
        delegate.hud().hide();
        delegate.parts().history().add(text);
        testsupport::waitUntil(
            [this] {
                fakes().time->advance(0ms);
                return testsupport::hudText(delegate.hud()).has_value();
            },
            10s);
        return testsupport::hudText(delegate.hud());
    };
    // The expected count is relative to what the history already holds: from an empty one the HUD
    // must read "1".
    const qsizetype before = delegate.parts().history().items().size();
    EXPECT_EQ(hudAfterCopy(QStringLiteral("kept on the disk")), QString::number(before + 1));

    // A file where the settings folder was: no write can succeed.
    const QString folder = config.path();
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(hudAfterCopy(QStringLiteral("not kept on the disk")), QStringLiteral("Could not save to disk"));
    EXPECT_EQ(delegate.hud().window()->state.style(), FeedbackStyle::queue);
    // The blocking file must go first, since the rename does not replace an existing target. The
    // folder is then back in place before the fixture shuts the delegate down.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
}

} // namespace
