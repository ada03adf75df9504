/*
 * Drives a Smart Capture from the hot key to its feedback on fake time. A marker replaces the
 * clipboard text, Ctrl+C goes to the editor, and the clipboard is looked at every 50 ms until
 * something new is there. The copied text becomes a text or URL source or is refused, and the
 * earlier text is written back, also when the capture is cut short, unless the user has copied
 * something since. The tests play the editor by copying at chosen moments; those copies are not
 * recorded, so the timeline shows the app's own clipboard writes and keys.
 */
#include "ActionHandlerTestFixture.h"
#include "support/WaitUntil.h"

namespace {

// QUuid prints its 36 characters in lower case, while the marker carries them in upper case, so
// without the conversion the comparison with the timeline would fail.
QString markerOf(const QUuid& token)
{
    return "__VendrigalSmartCapture_" + token.toString(QUuid::WithoutBraces).toUpper() + "__";
}

class SmartCaptureTest : public ActionHandlerTest {
protected:
    // Presses the hot key, lets the editor copy `selection` in answer to the Ctrl+C, and runs the
    // capture until it has ended and shown its feedback.
    QString capture(const std::optional<QString>& selection)
    {
        // A HUD left from an earlier capture would end the wait below at once.
        hudPresenter.hide();
        press(ShortcutAction::captureSmartSource);
        // Read right after the press, since the marker carries the token of the session that is
        // current then.
        const QString marker = markerOf(handler.currentSessionToken);
        advance(130ms); // the Ctrl+C is through
        if (selection)
            clipboard().copyFromOtherApplication(*selection);
        // A count waits for the Smart Sources file to hold the source, which a real thread writes.
        if (!advanceUntilHud())
            testsupport::waitUntil([this] { advance(1ms); return hud().has_value(); }, 10s);
        return marker;
    }
    const QList<SmartSource>& sources() const { return sourceStore.sources; }
};

TEST_F(SmartCaptureTest, SelectedTextBecomesATextSourceAndTheClipboardIsRestored)
{
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    const QString marker = capture(QStringLiteral("  Quarterly   revenue grew\n\n\n by 12 percent  "));

    // The marker is set at 100 ms, just before the keys. The look at 130 ms comes before the copy,
    // so the text is found one step later, at 180 ms, and the earlier text goes back at that same
    // moment.
    QStringList expected = {"100 clipboard clear", "100 clipboard set " + marker};
    expected += ctrlKey(100, Qt::Key_C);
    expected += QStringList{"180 clipboard clear", "180 clipboard set earlier"};
    EXPECT_EQ(timeline(), expected);

    ASSERT_EQ(sources().size(), 1);
    const SmartSource& source = sources().first();
    // The expected value runs through the same function, so this pins only that the outer blanks
    // and the triple space make no difference, not what becomes of the line breaks.
    const QString normalized = SmartSourceManager::normalizeRawText("Quarterly revenue grew\n\n\n by 12 percent");
    EXPECT_EQ(source.type, SmartSourceType::text);
    EXPECT_EQ(source.rawText, normalized);
    EXPECT_EQ(source.title, SmartSourceManager::makeTitle(normalized));
    EXPECT_TRUE(source.preview.startsWith("Quarterly revenue grew")) << source.preview.toStdString();
    EXPECT_FALSE(source.preview.contains('\n'));
    EXPECT_EQ(source.sourceURL, std::nullopt);
    // The fake wall clock starts at 03:04:05, so the source is stamped with the moment its text
    // was found, 180 ms after the hot key.
    EXPECT_EQ(source.createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC).addMSecs(180));
    EXPECT_EQ(titleRequests, QList<QUuid>{source.id});

    // The logged size is that of the normalized text, not of the raw selection.
    EXPECT_EQ(log.lines, (QStringList{"[SmartCapture] Started Smart Capture...",
                                      "[ActionHandler] Handled shortcut action: Smart Capture from Selection",
                                      "[SmartCapture] Captured selected text: chars=" + QString::number(normalized.size()),
                                      "[SmartCapture] Added SmartSource. Total count: 1"}));
    EXPECT_EQ(clipboard().contents, "earlier");
}

TEST_F(SmartCaptureTest, HudShowsTheSourceCountInTheSmartLook)
{
    capture(QStringLiteral("first captured text"));
    EXPECT_EQ(hud(), "1");
    EXPECT_EQ(hudStyle(), FeedbackStyle::smart);
}

TEST_F(SmartCaptureTest, ALongTextGetsAPreviewOf180CharactersAndAnEllipsis)
{
    const QString line = QString(100, u'a') + "\n" + QString(100, u'b');
    capture(line);
    ASSERT_EQ(sources().size(), 1);
    // The line break becomes one space and counts towards the limit: 100 + 1 + 79 = 180
    // characters, then the ellipsis. The raw text keeps its line break.
    EXPECT_EQ(sources().first().preview, QString(100, u'a') + " " + QString(79, u'b') + "\u2026");
    EXPECT_TRUE(sources().first().rawText.contains('\n'));
}

TEST_F(SmartCaptureTest, ASelectionEqualToTheClipboardTextIsStillCaptured)
{
    // By the time the editor copies, the marker has taken the place of this text, so the copy is a
    // visible change although it equals what the user had before.
    clipboard().copyFromOtherApplication(QStringLiteral("same text"));
    capture(QStringLiteral("same text"));
    ASSERT_EQ(sources().size(), 1);
    EXPECT_EQ(sources().first().rawText, "same text");
    EXPECT_EQ(clipboard().contents, "same text");
}

TEST_F(SmartCaptureTest, ALoneAddressBecomesAPlaceholderURLSource)
{
    capture(QStringLiteral("Docs: https://www.example.com/guide?x=1"));

    ASSERT_EQ(sources().size(), 1);
    const SmartSource& source = sources().first();
    EXPECT_EQ(source.type, SmartSourceType::url);
    EXPECT_EQ(source.title, "example.com");
    EXPECT_EQ(source.preview, "https://www.example.com/guide?x=1");
    EXPECT_EQ(source.rawText, "Source URL: https://www.example.com/guide?x=1\n\nURL content has not been fetched yet.");
    EXPECT_EQ(source.sourceURL, "https://www.example.com/guide?x=1");
    EXPECT_EQ(hud(), "1");
    EXPECT_EQ(hudStyle(), FeedbackStyle::smart);
    // The first two lines, about the start and the handled action, are skipped. The fetch fails
    // because the fixture's cache returns no source for any page.
    EXPECT_EQ(log.lines.mid(2), (QStringList{
                                    "[SmartCapture] Captured URL, saving placeholder and fetching content in background...",
                                    "[SmartCapture] Background URL fetch failed; placeholder URL source was kept.",
                                }));
    EXPECT_EQ(clipboard().contents, std::nullopt) << "no earlier text: the clipboard ends empty";
    EXPECT_TRUE(titleRequests.isEmpty()) << "without its page the placeholder keeps the host as its title";
}

TEST_F(SmartCaptureTest, RefusedCapturesSayNoSmartSourceWithABeepAndRestoreTheClipboard)
{
    struct Case {
        const char* name;
        std::optional<QString> selection; // none: nothing copied; "<marker>": the marker itself
        QString logLine;
    };
    // In the first and third rows the clipboard text is the marker, yet the log lines differ, so a
    // fresh copy must be noticed as such and not by its text alone.
    const QList<Case> cases = {
        {"nothing copied", std::nullopt, "[SmartCapture] Failed: No Smart Source"},
        {"white space only", QStringLiteral(" \n\t "), "[SmartCapture] Failed: Captured text is empty"},
        {"the marker itself", QStringLiteral("<marker>"), "[SmartCapture] Failed: Captured text is empty"},
        {"a duplicate text", QStringLiteral("already stored"), "[SmartSourceManager] skipped duplicate Smart Source"},
        {"a duplicate address", QStringLiteral("https://stored.example.org"), "[SmartSourceManager] skipped duplicate Smart Source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sourceStore.clear();
        // Two sources are stored anew for each row, so the duplicate rows have something to
        // collide with and a refusal must leave the count at 2.
        capture(QStringLiteral("already stored"));
        capture(QStringLiteral("https://stored.example.org"));
        fakes().time->runUntilIdle();
        hudPresenter.hide();
        fakes().recorder->clear();
        log.lines.clear();
        clipboard().copyFromOtherApplication(QStringLiteral("earlier"));

        press(ShortcutAction::captureSmartSource);
        const QString marker = markerOf(handler.currentSessionToken);
        // The marker is written at 100 ms. A copy made earlier would be overwritten by it; this
        // one is in place for the first look at 130 ms.
        advance(100ms);
        if (c.selection)
            clipboard().copyFromOtherApplication(*c.selection == "<marker>" ? marker : *c.selection);
        advanceUntilHud();

        EXPECT_EQ(sources().size(), 2);
        EXPECT_EQ(log.lines.count(c.logLine), 1) << log.lines.join('\n').toStdString();
        EXPECT_EQ(hud(), "No Smart Source");
        EXPECT_EQ(timelineMatching("beep").size(), 1);
        EXPECT_EQ(clipboard().contents, "earlier");
    }
}

TEST_F(SmartCaptureTest, NothingSelectedFailsAfterThirtyOneLooks)
{
    press(ShortcutAction::captureSmartSource);
    // The first look is at 130 ms and thirty more follow 50 ms apart, so the last one falls at 130
    // + 30 * 50 = 1630 ms.
    advance(1629ms);
    EXPECT_TRUE(timelineMatching("beep").isEmpty());
    advance(1ms);
    EXPECT_EQ(timelineMatching("beep"), QStringList{"1630 beep"});
    EXPECT_EQ(clipboard().contents, std::nullopt) << "the marker is not left behind";
}

// An overtaken capture must not leave its marker where the user's text was.
TEST_F(SmartCaptureTest, AnOvertakenCapturePutsTheEarlierTextBackWhileItsMarkerIsStillThere)
{
    struct Case {
        const char* name;
        std::optional<QString> earlier;
        std::optional<QString> copiedMeanwhile;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"earlier text", QStringLiteral("earlier"), std::nullopt, QStringLiteral("earlier")},
        {"no earlier text", std::nullopt, std::nullopt, std::nullopt},
        {"the user copied since", QStringLiteral("earlier"), QStringLiteral("new copy"), QStringLiteral("new copy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard().copyFromOtherApplication(c.earlier);
        press(ShortcutAction::captureSmartSource);
        // The marker has been on the clipboard since 100 ms, and the next look is due at 180 ms,
        // so the newer action lands between two looks.
        advance(150ms);
        press(ShortcutAction::openPastePanel);
        if (c.copiedMeanwhile)
            clipboard().copyFromOtherApplication(c.copiedMeanwhile);
        fakes().time->runUntilIdle();

        // In the last row the marker is already gone, and writing the earlier text back would
        // destroy the user's newer copy.
        EXPECT_EQ(clipboard().contents, c.expected);
        EXPECT_TRUE(sources().isEmpty());
        EXPECT_TRUE(timelineMatching("beep").isEmpty());
    }
}

TEST_F(SmartCaptureTest, OvertakenBeforeTheMarkerTheClipboardIsNeverTouched)
{
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::captureSmartSource);
    advance(50ms);
    press(ShortcutAction::openPastePanel);
    fakes().time->runUntilIdle();
    // The marker is due at 100 ms, so at 50 ms there is nothing to undo; even a clear and rewrite
    // of the same text would be recorded and fail here.
    EXPECT_TRUE(fakes().recorder->events().isEmpty());
    EXPECT_EQ(clipboard().contents, "earlier");
}

TEST_F(SmartCaptureTest, LosingThePermissionMidCaptureAlsoTakesTheMarkerBack)
{
    clipboard().copyFromOtherApplication(QStringLiteral("earlier"));
    press(ShortcutAction::captureSmartSource);
    advance(150ms);
    // Permission goes between the looks at 130 and 180 ms. The write-back must still happen
    // without it, or the marker would stay on the user's clipboard.
    setPermissions(false, false);
    fakes().time->runUntilIdle();
    EXPECT_EQ(clipboard().contents, "earlier");
    EXPECT_TRUE(timelineMatching("beep").isEmpty());
}

} // namespace
