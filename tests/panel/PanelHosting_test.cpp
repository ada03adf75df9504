/*
 * Drives the panel's hosting with a real controller, window, stores and paste service over a fake
 * platform whose clock the tests advance by hand. A test fills the stores, calls open(), acts on
 * the hosting or sends a mouse press, and lets time run with settle(). The controller changes at
 * once, but the window follows through the scheduler, so it lags until the clock is advanced.
 * Results are read from the controller's state, the platform recorder, the queue and the journal
 * of service calls.
 */
#include "panel/PanelHosting.h"

#include "paste/PasteService.h"
#include "stores/AppSettings.h"
#include "system/ScopedPermissions.h"
#include "system/ShortcutManager.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/session/CandidateSessionProbe.h"
#include "panel/window/CandidateWindow.h"
#include "panel/window/CandidateWindowProbe.h"
#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using panelfixtures::describe;
using panelfixtures::source;
using platform::MousePress;
using platform::RunningApp;

namespace {

// Covers x 100 to 699 and y 100 to 499, so (400, 300) lies on the host window and (900, 700) lies
// outside it.
const QRect hostFrame(100, 100, 600, 400);

class PanelHostingTest : public ::testing::Test {
protected:
    PanelHostingTest()
    {
        // As the program does: every state reaches the window on a later turn of the main queue.
        QObject::connect(&controller, &CandidateSessionController::updated, [this](const CandidatePopupState& state) {
            // The state is captured by value because the signal's reference may be gone when the
            // step runs. Each step draws the state of its own signal, even if the controller has
            // moved on since.
            platform::scheduler().after(0ms, [this, state] { window.update(state); });
        });
        fakes.windows->front = editor;
        fakes.windows->focused = editor;
        // The window is looked up by process and its frame by window, in two tables. Emptying the
        // first makes the panel open without a host window; removing from the second makes a known
        // window unreadable later.
        fakes.windows->windowsByPid.insert(editor.pid, {editor.window, "Editor", hostFrame});
        fakes.windows->framesByWindow.insert(editor.window, hostFrame);
        fakes.screens->mouse = QPoint(300, 200);
        // The setting is static rather than held by the fixture, so each test is given its
        // starting value here.
        AppSettings::setDeletePastedQueueItems(false);
    }
    ~PanelHostingTest() override
    {
        // Closing comes first so that the repeating check of the host window has ended before the
        // queue is drained. The queued steps hold a pointer to this fixture, so they have to run
        // here, while the window and the controller still exist.
        hosting.cancelCandidateMode();
        fakes.time->runUntilIdle();
        window.hide();
    }

    PanelHosting::Services services()
    {
        // This runs while hosting is being constructed. The callbacks write to journal, which is
        // declared earlier and therefore already exists.
        PanelHosting::Services made;
        made.showFeedback = [this](int count) { journal << QStringLiteral("feedback %1").arg(count); };
        made.showFeedbackMessage = [this](const QString& message) { journal << "message " + message; };
        made.showSnippetEditor = [this](const QString& text) { journal << "snippet editor " + text; };
        made.handleShortcutAction = [this](ShortcutAction action) { journal << "action " + rawValue(action); };
        made.quit = [this] { journal << "quit"; };
        return made;
    }
    // Opens the panel as the hot key does and lets its queued steps run.
    void open()
    {
        // Needs a closed panel: on an open one the same call moves the selection to the next row.
        // Tests that loop therefore cancel or paste, then settle, before they come back here.
        hosting.openPastePanel();
        fakes.time->advance(0ms);
        // Drops what opening itself recorded, so that later checks see only what followed, and
        // each pass of a loop sees only its own pastes.
        fakes.recorder->clear();
    }
    // Runs every pending step, and the pastes to their end.
    void settle() { fakes.time->advance(1s); }
    QStringList pasted() const
    {
        QStringList texts;
        // A paste is recognised by the text put on the clipboard. The prefix has 14 characters, so
        // "clipboard set B" gives "B".
        for (const QString& what : fakes.recorder->descriptions())
            if (what.startsWith("clipboard set "))
                texts << what.mid(14);
        return texts;
    }
    void press(QPoint point, bool ownWindow = false)
    {
        fakes.mouseMonitor->press(MousePress{MousePress::Button::left, point, ownWindow});
    }

    // The order of the members matters: fakes refers into stores, and hosting, which is given
    // nearly everything else, comes last. It is thus built after what it uses and destroyed before
    // it.
    panelfixtures::Stores stores;
    platform::fake::FakePlatform& fakes = stores.environment.fakes;
    testsupport::ScopedPermissions permissions{stores.permissions, true, false};
    const RunningApp editor{4242, 77, "editor", "editor", "Editor"};
    CandidateSessionController controller{*stores.history, *stores.snippets, *stores.sources, stores.smartFill()};
    CandidateWindow window{stores.executor, stores.contexts};
    PasteService pasteService{stores.pasteManager};
    AppSettings settings;
    ShortcutManager shortcuts{settings, stores.permissions};
    std::optional<RunningApp> previousActiveApp;
    QStringList journal;
    PanelHosting hosting{{controller, window, *stores.history, *stores.snippets, *stores.sources, pasteService,
                          shortcuts, settings, stores.permissions},
                         previousActiveApp,
                         services()};
};

} // namespace

TEST_F(PanelHostingTest, OpensInTheModeTheStoresCallForAtTheMouse)
{
    struct Case {
        int line;
        QStringList queue;
        QList<Snippet> snippets;
        QList<SmartSource> sources;
        PopupMode mode;
        QStringList rows;
        QString logged;
    };
    // The queue wins over the sources, and so does a snippet alone: the second case opens in queue
    // mode with no rows, since snippets appear there only through a search. Sources are shown only
    // when queue and snippets are both empty, and with nothing at all the mode is again the queue.
    const Case cases[] = {
        {__LINE__, {"B", "A"}, {}, {source("s")}, PopupMode::queue, {"q:B@0", "q:A@1"}, "Queue"},
        {__LINE__, {}, {{"sig", "Best"}}, {source("s")}, PopupMode::queue, {}, "Queue"},
        {__LINE__, {}, {}, {source("one"), source("two")}, PopupMode::smartSource, {"src:one", "src:two"}, "Smart"},
        {__LINE__, {}, {}, {}, PopupMode::queue, {}, "Queue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        stores.setQueue(c.queue);
        stores.setSnippets(c.snippets);
        stores.sources->sources = c.sources;
        testsupport::LogCapture log;
        open();
        EXPECT_EQ(controller.state().mode, c.mode);
        EXPECT_EQ(describe(controller.state().items), c.rows);
        EXPECT_TRUE(log.lines.contains("[AppDelegate] openPastePanel called. isOpen=false"));
        EXPECT_TRUE(log.lines.contains("[AppDelegate] openPastePanel: opening with mode " + c.logged));
        EXPECT_TRUE(window.isVisible());
        // The mouse is at (300, 200), and the panel opens 4 to the right of it and 8 below.
        EXPECT_EQ(window.pos(), QPoint(304, 208));
        EXPECT_EQ(window.host(), &hosting);
        EXPECT_EQ(previousActiveApp, editor);
        EXPECT_TRUE(hosting.followsHostWindow());
        EXPECT_TRUE(hosting.isWatchingMouse());
        hosting.cancelCandidateMode();
        settle();
    }
}

TEST_F(PanelHostingTest, AltVWhileOpenSelectsTheNextRowAndWraps)
{
    stores.setQueue({"C", "B", "A"});
    open();
    testsupport::LogCapture log;
    // The first row is selected on opening, so three calls give 1, 2 and then 0 again. The clock
    // is not advanced, because the controller's selection changes within the call.
    for (int expected : {1, 2, 0}) {
        hosting.openPastePanel();
        EXPECT_EQ(controller.state().selectedIndex, expected);
    }
    EXPECT_EQ(log.count("[AppDelegate] openPastePanel called. isOpen=true"), 3);
}

TEST_F(PanelHostingTest, APressOutsideClosesThePanelOnlyOnTheHostWindow)
{
    stores.setQueue({"A"});
    struct Case {
        int line;
        QPoint point;
        bool ownWindow;
        bool closes;
    };
    // The third point lies on both the panel, which opens at (304, 208), and the host window
    // behind it, so the panel has to be ruled out before the host's frame counts. The second and
    // fourth cases differ only in ownWindow.
    const Case cases[] = {
        {__LINE__, {900, 700}, false, false}, // the desktop, or a third application
        {__LINE__, {400, 300}, false, true},  // the host window
        {__LINE__, {310, 220}, false, false}, // the panel itself
        {__LINE__, {400, 300}, true, false},  // one of the program's own windows over the host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        open();
        press(c.point, c.ownWindow);
        EXPECT_EQ(controller.state().isOpen, !c.closes);
        EXPECT_EQ(hosting.isWatchingMouse(), !c.closes);
        hosting.cancelCandidateMode();
        settle();
    }

    // The host window cannot be read at the press: the press is ignored.
    open();
    // The frame is read at the time of the press, not remembered from the opening. The clock must
    // stand still here, because the next periodic check would close the panel for the missing
    // window.
    fakes.windows->framesByWindow.remove(editor.window);
    press({400, 300});
    EXPECT_TRUE(controller.state().isOpen);
}

TEST_F(PanelHostingTest, WithoutAHostWindowAnyPressOutsideClosesAndThePreviewNeverDoes)
{
    // The same point, (900, 700), leaves the panel open when there is a host window to compare it
    // with.
    fakes.windows->windowsByPid.clear(); // the front application's window cannot be read
    stores.setQueue({"A"});
    open();
    EXPECT_FALSE(hosting.followsHostWindow());
    press({900, 700});
    EXPECT_FALSE(controller.state().isOpen);

    fakes.windows->windowsByPid.insert(editor.pid, {editor.window, "Editor", hostFrame});
    open();
    // The mode is written straight into the live state and no signal is sent, which is enough
    // because the press handling looks at the controller. In the other modes a press at this point
    // closes the panel.
    CandidateSessionProbe(controller).state().mode = PopupMode::smartFillPreview;
    press({400, 300});
    EXPECT_TRUE(controller.state().isOpen);
}

TEST_F(PanelHostingTest, ThePanelFollowsItsHostWindowAndClosesWithIt)
{
    stores.setQueue({"A"});
    open();
    const QPoint start = window.pos();
    fakes.windows->framesByWindow[editor.window] = hostFrame.translated(30, 0);
    // The host is checked every 200 ms, so one millisecond earlier the panel has not moved yet.
    fakes.time->advance(199ms);
    EXPECT_EQ(window.pos(), start);
    fakes.time->advance(1ms);
    EXPECT_EQ(window.pos(), start + QPoint(30, 0));
    fakes.windows->framesByWindow[editor.window] = hostFrame.translated(30, -50);
    fakes.time->advance(200ms);
    EXPECT_EQ(window.pos(), start + QPoint(30, -50));
    // The panel keeps to the window's bottom-left corner: it goes with the bottom edge, not the top one.
    fakes.windows->framesByWindow[editor.window] = hostFrame.translated(30, -50).adjusted(0, 0, 0, 50);
    fakes.time->advance(200ms);
    // The bottom edge went up by 50 and then down by 50, so only the shift of 30 to the right is
    // left. The next step moves the top edge alone and changes nothing.
    EXPECT_EQ(window.pos(), start + QPoint(30, 0));
    fakes.windows->framesByWindow[editor.window] = hostFrame.translated(30, -50).adjusted(0, -20, 0, 50);
    fakes.time->advance(200ms);
    EXPECT_EQ(window.pos(), start + QPoint(30, 0));

    fakes.windows->framesByWindow.remove(editor.window); // the host window is closed
    // The next check finds no frame and closes the panel, as a cancel would, but without
    // activating the host.
    fakes.time->advance(200ms);
    EXPECT_FALSE(controller.state().isOpen);
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(fakes.recorder->descriptions().contains("activate editor")) << "no window to give the keys back to";
    EXPECT_EQ(fakes.time->pendingCount(), 0) << "no timer left behind";
}

TEST_F(PanelHostingTest, ClosingGivesTheKeyboardBackToTheHostAndLeavesNothingRunning)
{
    stores.setQueue({"A"});
    open();
    EXPECT_TRUE(fakes.panelFocus->holder());
    hosting.cancelCandidateMode();
    // The second call finds the panel closed and must add nothing: the exact list below would show
    // a second stop or activation.
    hosting.cancelCandidateMode();
    settle();
    EXPECT_EQ(fakes.recorder->descriptions(), (QStringList{"mouse monitor stop", "activate editor"}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(hosting.isWatchingMouse());
    EXPECT_EQ(fakes.time->pendingCount(), 0);
}

TEST_F(PanelHostingTest, ReturnPastesTheSelectedRowAndTheSettingDecidesWhetherItStays)
{
    struct Case {
        int line;
        bool deleteAfterPaste;
        QStringList queueAfter;
    };
    // Row 1 of C, B, A is "B", so with the setting on, C and A remain.
    const Case cases[] = {
        {__LINE__, false, {"C", "B", "A"}},
        {__LINE__, true, {"C", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AppSettings::setDeletePastedQueueItems(c.deleteAfterPaste);
        stores.setQueue({"C", "B", "A"});
        open();
        controller.selectCandidate(1);
        hosting.confirmAndInsert();
        // The panel closes within the call, while the paste itself runs later, during settle().
        EXPECT_FALSE(controller.state().isOpen);
        settle();
        EXPECT_EQ(pasted(), (QStringList{"B"}));
        EXPECT_TRUE(fakes.recorder->descriptions().contains("key down v -> editor"));
        EXPECT_EQ(stores.history->items(), c.queueAfter);
    }
}

TEST_F(PanelHostingTest, ReturnAfterACaptureMovedTheQueueDeletesTheEntryThatWasPasted)
{
    AppSettings::setDeletePastedQueueItems(true);
    stores.setQueue({"C", "B", "A"});
    open();
    controller.selectCandidate(1); // "B"
    stores.history->add("N");      // a snip adds to the queue while the panel is open
    // The queue is now N, C, B, A, so "B" has moved from index 1 to 2. Deleting by the index the
    // row had on opening would remove "C" instead.
    hosting.confirmAndInsert();
    settle();
    EXPECT_EQ(pasted(), (QStringList{"B"}));
    EXPECT_EQ(stores.history->items(), (QStringList{"N", "C", "A"}));
}

TEST_F(PanelHostingTest, AClickPastesTheRowAfterTheHighlightAndKeepsIt)
{
    // Deletion is switched on to show that a click ignores it: unlike Return, it leaves the pasted
    // entry in the queue.
    AppSettings::setDeletePastedQueueItems(true);
    stores.setQueue({"C", "B", "A"});
    open();
    hosting.pasteCandidateWithHighlight(2);
    EXPECT_EQ(controller.state().selectedIndex, 2);
    // The row stays highlighted for 100 ms before the panel closes and the paste starts.
    fakes.time->advance(99ms);
    EXPECT_TRUE(controller.state().isOpen);
    fakes.time->advance(1ms);
    EXPECT_FALSE(controller.state().isOpen);
    settle();
    EXPECT_EQ(pasted(), (QStringList{"A"}));
    EXPECT_EQ(stores.history->items(), (QStringList{"C", "B", "A"}));
}

TEST_F(PanelHostingTest, DigitKeysPasteTheRowTheyPickAfterTheHighlight)
{
    stores.setSnippets({{"sig", "Best regards"}});
    stores.setQueue({"B", "A"});
    AppSettings::setDeletePastedQueueItems(true);

    open();
    // Index 2 is past the last row, so nothing is selected or pasted and the panel stays open for
    // the search that follows.
    hosting.selectCandidateWithHighlight(2); // digit 3 with two rows
    settle();
    EXPECT_TRUE(controller.state().isOpen);
    EXPECT_TRUE(pasted().isEmpty());

    controller.updateSearch("sig"); // a snippet found by trigger
    hosting.selectCandidateWithHighlight(0);
    settle();
    EXPECT_EQ(pasted(), (QStringList{"Best regards"}));
    EXPECT_EQ(stores.history->items(), (QStringList{"B", "A"})) << "a snippet deletes nothing";

    // In Smart Source mode a digit closes the panel and pastes nothing; the clipboard keeps its text.
    stores.setQueue({});
    // Both the queue and the snippets must be empty, or the panel would open in queue mode
    // instead.
    stores.setSnippets({});
    stores.sources->sources = {source("one")};
    fakes.clipboard->copyFromOtherApplication(QString("mine"));
    open();
    hosting.selectCandidateWithHighlight(0);
    settle();
    EXPECT_FALSE(controller.state().isOpen);
    EXPECT_TRUE(pasted().isEmpty());
    EXPECT_EQ(fakes.clipboard->contents, QString("mine"));
}

TEST_F(PanelHostingTest, PasteAllJoinsTheWholeQueueOldestFirst)
{
    struct Case {
        int line;
        bool horizontal;
        bool deleteAfterPaste;
        QString text;
        QStringList queueAfter;
    };
    // The queue is stored newest first, so C, B, A is joined from its end: with line breaks for
    // the vertical form and tabs for the horizontal one. The setting applies to the whole queue
    // here, not to one entry.
    const Case cases[] = {
        {__LINE__, false, false, "A\nB\nC", {"C", "B", "A"}},
        {__LINE__, true, false, "A\tB\tC", {"C", "B", "A"}},
        {__LINE__, true, true, "A\tB\tC", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AppSettings::setDeletePastedQueueItems(c.deleteAfterPaste);
        stores.setQueue({"C", "B", "A"});
        open();
        c.horizontal ? hosting.pasteAllHorizontal() : hosting.pasteAll();
        EXPECT_FALSE(controller.state().isOpen);
        settle();
        EXPECT_EQ(pasted(), (QStringList{c.text}));
        EXPECT_EQ(stores.history->items(), c.queueAfter);
    }

    // An empty queue pastes nothing and the panel stays open; a closed panel pastes nothing.
    stores.setQueue({});
    open();
    hosting.pasteAll();
    EXPECT_TRUE(controller.state().isOpen);
    hosting.cancelCandidateMode();
    // The queue has an entry again, so only the closed panel can be what stops the paste.
    stores.setQueue({"A"});
    hosting.pasteAllHorizontal();
    settle();
    EXPECT_TRUE(pasted().isEmpty());
}

TEST_F(PanelHostingTest, TheSnippetEditorOpensAfterThePanelClosed)
{
    stores.setQueue({"A"});
    open();
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // The key press only queues the request. The editor is called in a later step, by which time
    // the window is hidden.
    EXPECT_TRUE(journal.isEmpty());
    fakes.time->advance(0ms);
    EXPECT_EQ(journal, (QStringList{"snippet editor A"}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PanelHostingTest, TheWindowsPasteAllShortcutsAndKeysComeFromTheSettings)
{
    EXPECT_EQ(hosting.pasteAllKeys(CandidatePanelHost::PasteAll::vertical), "Ctrl+↓");
    // The change is made after hosting was built, so both the displayed keys and the matching have
    // to read the settings at each call.
    settings.setShortcut(Shortcut(Qt::Key_Down, Qt::AltModifier), ShortcutAction::pasteAllVertical);
    EXPECT_EQ(hosting.pasteAllKeys(CandidatePanelHost::PasteAll::vertical), "Alt+↓");
    platform::InputEvent altDown{platform::InputEvent::Type::keyDown, Qt::Key_Down, Qt::AltModifier, {}};
    EXPECT_TRUE(hosting.matchesPasteAll(CandidatePanelHost::PasteAll::vertical, altDown));
    // The window's request is passed on as a shortcut action; hosting does not paste by itself on
    // this path.
    hosting.runPasteAll(CandidatePanelHost::PasteAll::inlined);
    EXPECT_EQ(journal, (QStringList{"action pasteAllInline"}));
}

// Only Auto Fill's own fill closes the panel without ending it; a preview opened after any other close is
// never typed into the sheet without the user asking.
TEST_F(PanelHostingTest, AutoFillEndsWithEveryCloseButTheOneItsFillMakes)
{
    stores.sources->sources = {source("one"), source("two")};
    PreviewFill& fill = CandidateWindowProbe(window).fill();
    open();
    // A reference to the controller's own state, so the assignments below put it straight into a
    // preview with one enabled item, without a request to the coordinator.
    CandidatePopupState& state = CandidateSessionProbe(controller).state();
    state.mode = PopupMode::smartFillPreview;
    state.smartFillMode = SmartFillMode::row;
    state.previewItems = {PreviewItem{QUuid::createUuid(), "Name", "Ada", true}};
    // The flags are set by hand to stand at the moment when Auto Fill is about to type its values.
    fill.isAutoFilling = true;
    fill.isAutoFillExecutionInProgress = true;

    // The fill closes the panel itself before it types. This is the one close after which
    // isAutoFilling must still be set.
    fill.executeFill(true, true);
    EXPECT_FALSE(hosting.isOpen());
    EXPECT_TRUE(fill.isFilling);
    EXPECT_TRUE(fill.isAutoFilling) << "the fill's own close";

    // While the fill types, the user opens the panel on the queue and pastes an entry.
    stores.setQueue({"A"});
    // The queue now has an entry, so the panel opens on it although there are sources as well.
    open();
    hosting.confirmAndInsert();
    // The running fill goes on; only the automatic mode ends with this close.
    EXPECT_TRUE(fill.isFilling);
    EXPECT_FALSE(fill.isAutoFilling);

    // A copy, cut or clear, or the permission lost, closes the panel through the host.
    fill.isAutoFilling = true;
    // The flag was set again just before, because the previous close had cleared it; otherwise the
    // check after the cancel would prove nothing.
    open();
    hosting.cancelCandidateMode();
    EXPECT_FALSE(fill.isAutoFilling);

    fill.isAutoFilling = true;
    open();
    fakes.windows->framesByWindow.remove(editor.window);
    // One interval is enough for the check to run, since open() does not move the clock forward.
    fakes.time->advance(PanelHosting::hostWindowCheckInterval);
    EXPECT_FALSE(hosting.isOpen());
    EXPECT_FALSE(fill.isAutoFilling) << "the host window went away";
}
