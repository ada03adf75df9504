/*
 * Presses shortcut actions on a handler and checks the traces they leave: the session token,
 * captured log lines, recorded events, the queue, the clipboard, the open panel and the HUD. An
 * action that gets past the permission gate renews the token; with a host attached it is then
 * logged by title and carried out. The clock is a fake one, so a test has to advance it or run it
 * until idle before delayed effects can be checked.
 */
#include "ActionHandlerTestFixture.h"

#include "panel/session/CandidateSessionController.h"

namespace {

const QString handled = QStringLiteral("[ActionHandler] Handled shortcut action: ");

TEST_F(ActionHandlerTest, EveryActionPassingTheGateIsLoggedByTitleAndRenewsTheToken)
{
    for (ShortcutAction action : ShortcutActions::allCases()) {
        SCOPED_TRACE(rawValue(action).toStdString());
        // The token is read before the press, as a changed value is the sign that the action got
        // past the gate.
        const QUuid before = handler.currentSessionToken;
        log.lines.clear();
        press(action);
        EXPECT_NE(handler.currentSessionToken, before);
        EXPECT_EQ(log.lines.filter(handled), QStringList{handled + title(action)});
        // Work that this action left pending is finished here, so that it cannot log or act during
        // the next action's turn.
        fakes().time->runUntilIdle();
    }
}

TEST_F(ActionHandlerTest, WhileDegradedOrTerminatingOnlyOpenPastePanelPasses)
{
    struct Case {
        const char* name;
        bool operational;
        bool terminating;
    };
    // The terminating case keeps operational true, so a refusal there can come from the
    // terminating flag alone.
    for (const Case& mode : {Case{"degraded", false, false}, Case{"terminating", true, true}}) {
        setPermissions(true, mode.operational, mode.terminating);
        for (ShortcutAction action : ShortcutActions::allCases()) {
            SCOPED_TRACE(std::string(mode.name) + " " + rawValue(action).toStdString());
            const QUuid before = handler.currentSessionToken;
            log.lines.clear();
            press(action);
            const bool passes = action == ShortcutAction::openPastePanel;
            // A refused action has to leave the token as it was and log nothing; a renewed token
            // without a log line would fail the next check.
            EXPECT_EQ(handler.currentSessionToken != before, passes);
            EXPECT_EQ(log.lines.size(), passes ? 1 : 0) << log.lines.join('\n').toStdString();
            fakes().time->runUntilIdle();
        }
    }
    EXPECT_FALSE(hud().has_value());
    EXPECT_TRUE(timelineMatching("beep").isEmpty());
}

TEST_F(ActionHandlerTest, AnActionRefusedByTheGateLeavesACopyInFlightGoing)
{
    // The clipboard holds older text when the copy starts. The refused clearQueue must not renew
    // the token, or the running copy would be dropped; "selected" arrives 100 ms later and is
    // queued, while "earlier" is not.
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::copyToQueue);
    setPermissions(true, false);
    press(ShortcutAction::clearQueue);
    setPermissions(true, true);

    advance(100ms);
    clipboard().copyFromOtherApplication(QStringLiteral("selected"));
    advance(50ms);
    EXPECT_EQ(history.items(), QStringList{"selected"});
}

TEST_F(ActionHandlerTest, PasteAllWithThePanelClosedOnlyLogs)
{
    press(ShortcutAction::pasteAllVertical);
    press(ShortcutAction::pasteAllInline);
    fakes().time->runUntilIdle();
    EXPECT_EQ(log.lines, (QStringList{handled + "Paste vertical / Fill Column", handled + "Paste inline / Fill Row"}));
    EXPECT_TRUE(fakes().recorder->events().isEmpty());
}

TEST_F(ActionHandlerTest, ClearQueueEmptiesQueueAndClipboardClosesThePanelAndShowsZero)
{
    history.add(QStringLiteral("one"));
    history.add(QStringLiteral("two"));
    fakes().time->runUntilIdle();
    clipboard().copyFromOtherApplication(QStringLiteral("two"));
    host->panelOpen = true;

    press(ShortcutAction::clearQueue);
    // Advancing by zero runs what is due now and leaves later timers waiting, so the HUD is
    // checked while it still shows the count.
    fakes().time->advance(0ms);

    EXPECT_TRUE(history.items().isEmpty());
    EXPECT_EQ(clipboard().contents, std::nullopt);
    EXPECT_FALSE(host->panelOpen);
    EXPECT_EQ(hud(), "0");
    EXPECT_EQ(hudStyle(), FeedbackStyle::queue);
}

TEST_F(ActionHandlerTest, ClearQueueOnAnEmptyQueueLeavesTheClipboardAndShowsNothing)
{
    clipboard().copyFromOtherApplication(QStringLiteral("keep me"));
    press(ShortcutAction::clearQueue);
    fakes().time->runUntilIdle();

    EXPECT_EQ(clipboard().contents, "keep me");
    EXPECT_FALSE(hud().has_value());
    EXPECT_EQ(log.lines, QStringList{handled + "Clear Queue"});
}

TEST_F(ActionHandlerTest, WithoutAHostTheTokenIsRenewedAndNothingElseHappens)
{
    // The handler lets go of the host before the host is destroyed, so the press below does not
    // reach a dead object.
    handler.setHost(nullptr);
    host.reset();
    const QUuid before = handler.currentSessionToken;
    press(ShortcutAction::copyToQueue);
    fakes().time->runUntilIdle();
    EXPECT_NE(handler.currentSessionToken, before);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_TRUE(fakes().recorder->events().isEmpty());
}

} // namespace
