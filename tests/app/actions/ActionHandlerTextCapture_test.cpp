/*
 * Drives copy and cut to the queue on fake time and checks the exact order of keys, clipboard
 * writes, queue entries and feedback. A capture waits 100 ms, sends Ctrl+C to the editor and looks
 * at the clipboard every 50 ms; a cut then also sends Ctrl+X. Unlike a Smart Capture it puts no
 * marker on the clipboard, so a capture that fails or is overtaken leaves the clipboard as it is.
 * The tests play the editor by copying at chosen moments, and a newer action, a closed panel, a
 * lost focus or a lost permission shows how the sequence gives way.
 */
#include "ActionHandlerTestFixture.h"

#include "panel/session/CandidateSessionController.h"

namespace {

TEST_F(ActionHandlerTest, CopyTimelineAddsTheSelectionAndWritesTheEarlierTextBack)
{
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::copyToQueue);
    advance(99ms);
    EXPECT_TRUE(fakes().recorder->events().isEmpty()) << "nothing happens before 0.1 s";

    advance(31ms); // the Ctrl+C ends at 130 ms with the first look, which finds nothing yet
    // Found by the second look, at 180 ms. The trailing line break is not part of the queue entry.
    clipboard().copyFromOtherApplication(QStringLiteral("selected\n"));
    advance(50ms);

    QStringList expected = ctrlKey(100, Qt::Key_C);
    expected += QStringList{"180 clipboard clear", "180 clipboard set earlier"};
    EXPECT_EQ(timeline(), expected);
    EXPECT_EQ(history.items(), QStringList{"selected"});
    EXPECT_EQ(clipboard().contents, "earlier");
    // The count is not on screen within the same step as the addition; work that is already due
    // has to run first, which takes no fake time.
    advance(0ms);
    EXPECT_EQ(hud(), "1");
}

TEST_F(ActionHandlerTest, CopyWithoutEarlierTextLeavesTheCopiedTextOnTheClipboard)
{
    clipboard().copyFromOtherApplication(std::nullopt); // an image, say
    press(ShortcutAction::copyToQueue);
    advance(100ms);
    clipboard().copyFromOtherApplication(QStringLiteral("selected"));
    fakes().time->runUntilIdle();

    EXPECT_EQ(history.items(), QStringList{"selected"});
    EXPECT_EQ(clipboard().contents, "selected");
    // With no earlier text there is nothing to write back. The editor's own copy is not recorded,
    // so an empty list means that the app never wrote to the clipboard.
    EXPECT_TRUE(timelineMatching("clipboard").isEmpty());
}

TEST_F(ActionHandlerTest, CopyOfTheTextAlreadyOnTheClipboardCountsBecauseTheChangeCountRose)
{
    // Both texts are equal, so comparing contents would miss the copy and end in Copy Failed.
    clipboard().copyFromOtherApplication(QStringLiteral("same"));
    press(ShortcutAction::copyToQueue);
    advance(100ms);
    clipboard().copyFromOtherApplication(QStringLiteral("same"));
    fakes().time->runUntilIdle();
    EXPECT_EQ(history.items(), QStringList{"same"});
}

TEST_F(ActionHandlerTest, CopyOfTheNewestQueueEntryAddsNothingButStillRestoresTheClipboard)
{
    // This addition shows a count of its own. It has to be finished and closed, or the last check
    // would see that HUD rather than one from the copy.
    history.add(QStringLiteral("newest"));
    fakes().time->runUntilIdle();
    hudPresenter.close();
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));

    press(ShortcutAction::copyToQueue);
    advance(100ms);
    clipboard().copyFromOtherApplication(QStringLiteral("newest"));
    fakes().time->runUntilIdle();

    EXPECT_EQ(history.items(), QStringList{"newest"});
    EXPECT_EQ(clipboard().contents, "earlier");
    EXPECT_FALSE(hud().has_value());
}

// The sixteenth look, 0.75 s after the first (0.13 s after the hot key, once the four keys are sent),
// still counts; after it the copy fails.
TEST_F(ActionHandlerTest, CopyLooksSixteenTimesThenReportsCopyFailedWithABeep)
{
    // Sixteen looks have fifteen gaps: 130 + 15 * 50 = 880 ms. A copy at 879 ms is therefore still
    // caught by the last look.
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::copyToQueue);
    advance(879ms);
    clipboard().copyFromOtherApplication(QStringLiteral("just in time"));
    advance(1ms);
    EXPECT_EQ(history.items(), QStringList{"just in time"});
    fakes().time->runUntilIdle();
    fakes().recorder->clear();

    // The fake clock runs on from the first half of the test, so the beep is measured from here
    // and not from zero.
    const auto start = fakes().time->monotonic();
    press(ShortcutAction::copyToQueue);
    advance(879ms);
    EXPECT_TRUE(timelineMatching("beep").isEmpty());
    advance(1ms);
    // Taking the last element of an empty list is undefined, so the test has to stop here if
    // nothing was recorded.
    ASSERT_FALSE(fakes().recorder->events().isEmpty());
    EXPECT_EQ(fakes().recorder->events().last().what, "beep");
    EXPECT_EQ(fakes().recorder->events().last().at - start, 880ms);
    clipboard().copyFromOtherApplication(QStringLiteral("too late"));
    advance(0ms);
    EXPECT_EQ(hud(), "Copy Failed");
    fakes().time->runUntilIdle();
    EXPECT_EQ(history.items(), QStringList{"just in time"});
    EXPECT_EQ(clipboard().contents, "too late") << "a failed copy leaves the clipboard alone";
}

TEST_F(ActionHandlerTest, CutTimelineSendsCtrlXAfterTheAdditionAndRestoresTheClipboardLater)
{
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::cutToQueue);
    advance(130ms); // the editor copies once the Ctrl+C is through
    clipboard().copyFromOtherApplication(QStringLiteral("selected"));
    advance(50ms);
    EXPECT_EQ(history.items(), QStringList{"selected"});
    EXPECT_EQ(clipboard().contents, "selected") << "the cut text stays until the write-back";
    fakes().time->runUntilIdle();

    // The text is found at 180 ms and Ctrl+X starts 50 ms later, at 230. Its keys take 30 ms like
    // those of Ctrl+C, and the write-back follows 100 ms after them: 260 + 100 = 360.
    QStringList expected = ctrlKey(100, Qt::Key_C);
    expected += ctrlKey(230, Qt::Key_X);
    expected += QStringList{"360 clipboard clear", "360 clipboard set earlier"};
    EXPECT_EQ(timeline(), expected);
    EXPECT_EQ(clipboard().contents, "earlier");
}

TEST_F(ActionHandlerTest, CutOfWhiteSpaceStillRemovesTheSelectionButQueuesNothing)
{
    press(ShortcutAction::cutToQueue);
    advance(100ms);
    clipboard().copyFromOtherApplication(QStringLiteral("   \n"));
    fakes().time->runUntilIdle();
    EXPECT_TRUE(history.items().isEmpty());
    // Ctrl+X depends on something having been copied, not on whether the text was worth queueing.
    EXPECT_EQ(timelineMatching("key down x").size(), 1);
    EXPECT_EQ(clipboard().contents, "   \n") << "no earlier text: the cut text stays";
}

TEST_F(ActionHandlerTest, CutThatFindsNothingReportsCutFailed)
{
    press(ShortcutAction::cutToQueue);
    ASSERT_TRUE(advanceUntilHud());
    EXPECT_EQ(hud(), "Cut Failed");
    fakes().time->runUntilIdle();
    // Without a copy no Ctrl+X may follow, or the selection would be removed with nothing kept of
    // it.
    EXPECT_TRUE(timelineMatching("key down x").isEmpty());
}

TEST_F(ActionHandlerTest, WithThePanelOpenItClosesFirstAndTheCopyStartsAfterAQuarterSecond)
{
    host->panelOpen = true;
    press(ShortcutAction::copyToQueue);
    // The panel is closed within the press itself, before any time passes; only the keys wait,
    // until 250 ms instead of the usual 100.
    EXPECT_FALSE(host->panelOpen);
    advance(249ms);
    EXPECT_TRUE(fakes().recorder->events().isEmpty());
    advance(1ms);
    EXPECT_EQ(timeline().first(), "250 key down Control_L -> fixture-editor");
}

TEST_F(ActionHandlerTest, TheCopyGoesToTheEditorEvenWhenAnotherWindowTookTheFocus)
{
    platform::RunningApp other;
    other.pid = 99;
    other.wmClass = QStringLiteral("other");
    press(ShortcutAction::copyToQueue);
    // Only the focus moves; the editor is still the front application, and the keys have to follow
    // that one.
    fakes().windows->focused = other;
    advance(130ms);

    // The activation appears only when the focus is elsewhere. It moves the focus at once here, so
    // the keys start in the same millisecond.
    QStringList expected = {"100 activate fixture-editor"};
    expected += ctrlKey(100, Qt::Key_C);
    EXPECT_EQ(timeline(), expected);
}

TEST_F(ActionHandlerTest, NoKeysAreSentWhenTheEditorNeverTakesTheFocus)
{
    platform::RunningApp other;
    other.pid = 99;
    other.wmClass = QStringLiteral("other");
    press(ShortcutAction::copyToQueue);
    fakes().windows->focused = other;
    // The activation is tried but has no effect. Keys sent now would reach the other window, so
    // the capture has to fail without sending them.
    fakes().windows->activationMovesFocus = false;
    ASSERT_TRUE(advanceUntilHud());

    EXPECT_TRUE(timelineMatching("key").isEmpty());
    EXPECT_EQ(hud(), "Copy Failed");
}

TEST_F(ActionHandlerTest, WithoutDesktopAccessTheCaptureDoesNothingAtAll)
{
    // The operational flag stays on, so the missing desktop access alone must stop all three
    // actions, without even a beep.
    setPermissions(false, true);
    for (ShortcutAction action : {ShortcutAction::copyToQueue, ShortcutAction::cutToQueue, ShortcutAction::captureSmartSource}) {
        press(action);
        fakes().time->runUntilIdle();
    }
    EXPECT_TRUE(fakes().recorder->events().isEmpty());
    EXPECT_FALSE(hud().has_value());
}

// Any newer action ends a capture silently at its next step.
TEST_F(ActionHandlerTest, ANewerActionEndsACaptureAtEveryStep)
{
    struct Case {
        const char* name;
        ShortcutAction capture;
        std::chrono::milliseconds newerAt; // after the hot key
        // Also counted from the hot key, and possibly later than the newer action; without a value
        // the editor copies nothing.
        std::optional<std::chrono::milliseconds> textAt;
        QStringList keysDown;
        QStringList queue;
        QString clipboardAfter;
    };
    // In the second row the copy at 160 ms comes after the newer action at 150, so it is neither
    // queued nor undone. In the last row the text copied at 150 ms is queued by the look at 180,
    // and the action at 200 stops the cut before its Ctrl+X at 230, which also drops the
    // write-back.
    const QList<Case> cases = {
        {"copy, during the delay", ShortcutAction::copyToQueue, 50ms, std::nullopt, {}, {}, "earlier"},
        {"copy, while polling", ShortcutAction::copyToQueue, 150ms, 160ms, {"Control_L", "c"}, {}, "selected"},
        {"copy, polling with nothing copied", ShortcutAction::copyToQueue, 150ms, std::nullopt, {"Control_L", "c"}, {},
         "earlier"},
        {"cut, during the delay", ShortcutAction::cutToQueue, 50ms, std::nullopt, {}, {}, "earlier"},
        {"cut, after the addition", ShortcutAction::cutToQueue, 200ms, 150ms, {"Control_L", "c"}, {"selected"},
         "selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.clear();
        fakes().time->runUntilIdle();
        hudPresenter.close();
        fakes().recorder->clear();
        clipboard().copyFromOtherApplication(QStringLiteral("earlier"));

        press(c.capture);
        const auto start = fakes().time->monotonic();
        // Advances to a point counted from the hot key rather than by a step, so the calls have to
        // come in rising order.
        const auto until = [&](std::chrono::milliseconds at) { advance(start + at - fakes().time->monotonic()); };
        // Decides whether the copy or the newer action comes first: true for 150 against 200 ms,
        // false for 160 against 150.
        const bool textFirst = c.textAt && *c.textAt < c.newerAt;
        if (textFirst) {
            until(*c.textAt);
            clipboard().copyFromOtherApplication(QStringLiteral("selected"));
        }
        until(c.newerAt);
        press(ShortcutAction::openPastePanel);
        if (c.textAt && !textFirst) {
            until(*c.textAt);
            clipboard().copyFromOtherApplication(QStringLiteral("selected"));
        }
        // A row that queues a text also gets its count on screen, so the check for no HUD is
        // limited to rows with an empty queue.
        const int hudsBefore = c.queue.size();
        fakes().time->runUntilIdle();

        QStringList keysDown;
        // In a line such as "250 key down Control_L -> fixture-editor" the key is the fourth word,
        // at index 3.
        for (const QString& line : timelineMatching("key down"))
            keysDown.append(line.section(u' ', 3, 3));
        EXPECT_EQ(keysDown, c.keysDown);
        EXPECT_EQ(history.items(), c.queue);
        EXPECT_EQ(clipboard().contents, c.clipboardAfter);
        EXPECT_TRUE(timelineMatching("beep").isEmpty());
        if (hudsBefore == 0)
            EXPECT_FALSE(hudPresenter.window()) << "no HUD at all";
    }
}

TEST_F(ActionHandlerTest, LosingThePermissionWhilePollingEndsTheCopySilently)
{
    press(ShortcutAction::copyToQueue);
    advance(150ms);
    // Taken away after the first look at 130 ms, so the next one, at 180 ms, has to end the copy
    // without reporting Copy Failed.
    setPermissions(false, false);
    fakes().time->runUntilIdle();
    EXPECT_TRUE(timelineMatching("beep").isEmpty());
    EXPECT_FALSE(hud().has_value());
}

} // namespace
