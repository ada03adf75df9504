/*
 * Runs the fill of a Smart Fill preview against a fake platform and a fake clock, from the request
 * to the last key. A test puts a preview on display or has the session request one, starts a fill
 * or Auto Fill, moves time on, and then compares the host's calls, the window's calls, the
 * platform's event journal and the log. Auto Fill is a circle: a finished row preview reaches
 * handleAutoFillUpdate, which fills it, and the end of that fill opens the preview of the next
 * source. Requests are answered by hand, so a preview stays loading until the test succeeds or
 * fails them and lets time pass.
 */
#include "panel/session/PreviewFill.h"

#include "panel/FakePanelHost.h"
#include "panel/session/CandidateSessionProbe.h"
#include "paste/PasteManager.h"
#include "system/ScopedPermissions.h"
#include "smartfill/SmartAIClientError.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/model/SmartFillUXError.h"
#include "support/KeyTimeline.h"
#include "support/PasteTarget.h"
#include "support/QtTestPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using panelfixtures::FakePanelHost;
using panelfixtures::source;
using platform::RunningApp;

namespace {

// An arrow key going down, in the keyboard's journal: the sheet's selection being moved.
const QRegularExpression arrowKeyDown(QStringLiteral(" key down (Left|Right|Up|Down) "));

PreviewItem item(const QString& label, const QString& value, bool isEnabled = true)
{
    return panelfixtures::FakePreviewCoordinator::item(label, value, isEnabled);
}

RunningApp sheetApp()
{
    RunningApp app;
    app.pid = 4242;
    app.window = 0x500001;
    app.wmClass = QStringLiteral("Chromium");
    app.bundleIdentifier = QStringLiteral("org.chromium.Chromium");
    app.localizedName = QStringLiteral("Chromium");
    return app;
}

// Cell name, row and column are passed separately and are not checked against one another, so a
// case can change one of them and leave the others as they were.
GoogleSheetsContext context(const QString& cell, int row, int column, std::optional<QString> field = std::nullopt,
                            const QStringList& headers = {})
{
    GoogleSheetsContext made;
    made.activeCell = cell;
    made.activeRow = row;
    made.activeColumn = column;
    made.fieldName = std::move(field);
    made.neighboringHeaders = headers;
    return made;
}

// The fill of the preview with the real session controller, the real executor on the fake platform, a
// sheet in a browser window that reads each paste as it arrives, and a coordinator the test answers.
class PreviewFillTest : public testing::Test {
protected:
    PreviewFillTest()
    {
        // The same browser is the panel's host, the focused window and, by pid and window, an
        // entry in the window list. Bringing the sheet to the front and checking its focus
        // therefore concern one app.
        host.host = sheetApp();
        fakes().windows->focused = sheetApp();
        fakes().windows->windowsByPid.insert(sheetApp().pid, {sheetApp().window, "Budget - Google Sheets", {}});
        // Gives the user's clipboard some content before the fill, so that there is something to
        // put back; the "clipboard restore text/plain" events are this text returning.
        fakes().clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
        testsupport::readsClipboardOnPaste(fakes());
        // Fill & Next goes down this list: Receipt follows Invoice, and after Receipt there is no
        // next source, which is where Auto Fill completes.
        stores.sources->sources = {invoice, receipt};
        // As the window does: every state ends with the Auto Fill step, and the host stops Auto Fill on a
        // preview error.
        QObject::connect(&host.controller(), &CandidateSessionController::updated,
                         [this](const CandidatePopupState& state) { fill.handleAutoFillUpdate(state); });
        QObject::connect(&host.controller().preview(), &SmartFillPreviewSession::previewFailed, [this](std::exception_ptr) {
            host.calls << "preview error";
            // False ends Auto Fill without the "Auto Fill Stopped" message; the log line is still
            // written.
            fill.stopAutoFill(false);
        });
    }

    platform::fake::FakePlatform& fakes() { return stores.environment.fakes; }
    // The panel's state, also as a test sets it up.
    CandidatePopupState& state() { return CandidateSessionProbe(host.controller()).state(); }
    panelfixtures::FakePreviewCoordinator& coordinator() { return stores.coordinator; }

    PreviewFill::Window window()
    {
        // Window callbacks are noted in windowCalls, requests to the panel in host.calls. A
        // comparison proves the order within one list, not between the two.
        PreviewFill::Window made;
        made.host = [this]() -> CandidatePanelHost* { return &host; };
        made.commitActivePreviewEdits = [this] { windowCalls << "commit edits"; };
        made.setFillButtonsEnabled = [this](bool enabled) {
            windowCalls << (enabled ? "buttons on" : "buttons off");
        };
        // The text holds the value of isAutoFilling at the moment of the call, so a test also sees
        // whether the flag had changed before the button was refreshed.
        made.updateAutoFillFooterControls = [this](bool isVisible, const CandidatePopupState&) {
            windowCalls << QStringLiteral("auto fill button visible=%1 on=%2")
                               .arg(isVisible ? "true" : "false", fill.isAutoFilling ? "true" : "false");
        };
        return made;
    }

    // A preview on display as the controller would show it.
    void showPreview(SmartFillMode mode, const QList<PreviewItem>& items, bool isLoading = false)
    {
        // Writing the fields emits no update, so Auto Fill does not notice a preview set up this
        // way. Tests pass the state to handleAutoFillUpdate themselves. The preview also belongs
        // to no requested source, so there is none to continue with.
        state().isOpen = true;
        state().mode = PopupMode::smartFillPreview;
        state().smartFillMode = mode;
        state().previewItems = items;
        state().isPreviewLoading = isLoading;
    }
    void showSources(int selectedIndex = 0)
    {
        // The index is written after open so that it stands whatever row open selected. It may lie
        // beyond the rows.
        host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
        state().selectedIndex = selectedIndex;
    }
    // The browser extension reports the selected cell of the sheet with the headers Name and Total.
    void pushRow(int row)
    {
        // Row 7 becomes cell A7 in column 1. The two headers matter as much as the cell: a row
        // preview sends one request per header, so two requests are expected for each source.
        stores.contexts.update(context(QStringLiteral("A%1").arg(row), row, 1, QStringLiteral("Name"),
                                       {QStringLiteral("Name"), QStringLiteral("Total")}));
    }
    // The extension reports the next row this long after the Down arrow reached the sheet.
    void sheetReportsDownMoves(std::chrono::milliseconds after)
    {
        // Assigning onPost puts this handler in place of an earlier one, so it has to do the
        // sheet's clipboard read on V itself as well as the report on Down.
        fakes().keyboard->onPost = [this, after](Qt::Key key, bool down) {
            if (key == Qt::Key_V && down)
                fakes().clipboard->readByOtherApplication();
            // The row is worked out when the report fires, not when the key goes down: 7 becomes
            // 8. A context must have been pushed before, because latestContext is read without a
            // check.
            if (key == Qt::Key_Down && down)
                fakes().time->after(after, [this] { pushRow(stores.contexts.latestContext->activeRow + 1); });
        };
    }
    // Answers the row preview's two requests (Name, then Total) once they are asked, and lets the rows
    // be revealed.
    void answerRow(const QString& name, const QString& total)
    {
        // Counts back from the newest request, so the helper serves later previews too: with four
        // requests made, it answers numbers 2 and 3. An ASSERT that fails in here leaves the
        // helper but not the test that called it.
        const int first = coordinator().count() - 2;
        ASSERT_GE(first, 0);
        coordinator().succeed(first, {item("Name", name)});
        coordinator().succeed(first + 1, {item("Total", total)});
        fakes().time->advance(300ms);
        ASSERT_FALSE(state().isPreviewLoading);
    }
    // Moves fake time on in 10 ms steps until the condition holds; false when it never did.
    bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
    {
        // The condition is tested before each step, so one that already holds costs no time. The
        // clock stops at the first 10 ms step that meets it, which lets tests compare the time
        // afterwards with exact sums.
        for (auto waited = 0ms; waited < limit; waited += 10ms) {
            if (condition())
                return true;
            fakes().time->advance(10ms);
        }
        return condition();
    }
    bool called(const QString& call) const { return host.calls.contains(call); }
    QStringList timeline() const { return testsupport::timelineLines(stores.environment.fakes.recorder->events()); }
    // The clipboard's writes: the values, and the user's clipboard given back.
    QStringList pastes() const
    {
        QStringList writes;
        for (const QString& line : timeline())
            if (line.contains(QStringLiteral(" clipboard set ")) || line.contains(QStringLiteral(" clipboard restore ")))
                writes << line;
        return writes;
    }
    QStringList pastedValues() const
    {
        // Takes what follows the marker in each line, so "120 clipboard set Ada" gives "Ada". The
        // restore at the end of a fill is not among the values.
        QStringList values;
        for (const QString& line : timeline().filter(QStringLiteral(" clipboard set ")))
            values << line.section(QStringLiteral(" clipboard set "), 1);
        return values;
    }

    panelfixtures::Stores stores;
    FakePanelHost host{stores};
    const SmartSource invoice = source("Invoice");
    const SmartSource receipt = source("Receipt");
    PasteManager pasteManager{stores.permissions};
    SmartFillExecutor executor{pasteManager, stores.permissions};
    // The first flag is the permission that typing needs: with it false, a fill ends in
    // "Accessibility Required".
    testsupport::ScopedPermissions permissions{stores.permissions, true, false};
    testsupport::LogCapture log;
    QStringList windowCalls;
    // Declared last because it is given the executor and the contexts, which must exist before it
    // and outlive it. window() runs before fill is built; its callbacks name fill but read it only
    // when they are called.
    PreviewFill fill{window(), executor, stores.contexts};
};

TEST_F(PreviewFillTest, FillClosesThePanelTypesTheRowAndGivesTheButtonsBack)
{
    // Two checked rows and an unchecked one. City has a value, so a third clipboard write would
    // show that the check mark was ignored.
    showPreview(SmartFillMode::row, {item("Name", "Ada"), item("Mood", "👍🏽", true), item("City", "x", false)});
    fill.executeFill(false, false);
    EXPECT_TRUE(fill.isFilling);
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_EQ(windowCalls, QStringList({"commit edits", "buttons off"}));
    // When executeFill returns, the sheet has merely been asked to the front. Pasting waits for
    // time to move, which is why the buttons are still off here.
    EXPECT_EQ(timeline(), QStringList({"0 activate Chromium"}));

    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_FALSE(fill.isFilling);
    EXPECT_EQ(windowCalls, QStringList({"commit edits", "buttons off", "buttons on",
                                        "auto fill button visible=false on=false"}));
    // The first value is written 120 ms after the start and the next event follows 570 ms later:
    // 120, 690, and 1260 for the restore.
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set Ada", "690 clipboard set 👍🏽", "1260 clipboard restore text/plain"}));
    // The thumb with its skin tone is two code points and four QChars, yet it is logged as one:
    // valueChars counts characters as the reader sees them. The unchecked City gets no line among
    // these three.
    EXPECT_EQ(log.lines.mid(0, 3), QStringList({"Preview Fill requested: mode=Fill Row",
                                                 "Enabled item: Name, valueChars=3", "Enabled item: Mood, valueChars=1"}));
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
}

TEST_F(PreviewFillTest, ASecondFillWhileTheFirstTypesIsIgnored)
{
    showPreview(SmartFillMode::cell, {item("Price", "9")});
    fill.executeFill(false, false);
    // Stops 20 ms before the first paste. The state then changes to 10, so the 9 pasted later
    // proves that the fill took its values at the start and does not read the panel's state again.
    fakes().time->advance(100ms);
    showPreview(SmartFillMode::cell, {item("Price", "10")});
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set 9", "690 clipboard restore text/plain"}));
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
}

TEST_F(PreviewFillTest, FillWhileThePreviewLoadsOnlyClosesThePanel)
{
    // The rows are there already, but the last argument marks the preview as loading, and that
    // decides: not even the sheet is activated.
    showPreview(SmartFillMode::row, {item("Name", "Ada")}, true);
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(timeline().isEmpty());
    EXPECT_FALSE(fill.isFilling);
}

TEST_F(PreviewFillTest, NothingToFillKeepsThePanelOpenAndEndsAutoFillQuietly)
{
    // Cell mode has nothing to fill when its item is unchecked; row and column mode are tried with
    // an empty list. An unchecked list in column mode is a different case, covered by the next
    // test.
    const struct {
        SmartFillMode mode;
        QList<PreviewItem> items;
    } cases[] = {
        {SmartFillMode::cell, {item("Price", "9", false)}},
        {SmartFillMode::row, {}},
        {SmartFillMode::column, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        host.calls.clear();
        log.lines.clear();
        fill.isAutoFilling = true;
        fill.isAutoFillExecutionInProgress = true;
        showPreview(c.mode, c.items);
        // The first argument asks for the next target after the fill; the second is true here
        // along with the two Auto Fill flags set above. Both flags must be off again afterwards,
        // or later updates would find Auto Fill still running.
        fill.executeFill(true, true);
        // There is no "cancel", so the panel stays open, and no "Auto Fill Stopped" that would
        // cover the reason.
        EXPECT_EQ(host.calls, QStringList({"message Nothing to Fill"}));
        EXPECT_FALSE(fill.isAutoFilling);
        EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
        EXPECT_FALSE(fill.isFilling);
        EXPECT_EQ(log.lines, QStringList({"Auto Fill stopped"}));
    }
    EXPECT_TRUE(timeline().isEmpty());
}

// Every row unchecked still counts as a fill in column and row mode: the panel closes, nothing is typed.
TEST_F(PreviewFillTest, EveryRowUncheckedClosesThePanelAndTypesNothing)
{
    showPreview(SmartFillMode::column, {item("Acme", "", false), item("Beta", "2", false)});
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(timeline().isEmpty());
    // The line is the executor's, so the fill was handed on and ended there, instead of being
    // refused beforehand as an empty preview is.
    EXPECT_TRUE(log.lines.contains("SmartFillExecutor completed: nothing fillable"));
}

TEST_F(PreviewFillTest, AFailedFillGivesTheButtonsBackAndSaysWhy)
{
    const struct {
        const char* name;
        bool permission;
        bool focusArrives;
        QString message;
    } cases[] = {
        {"no permission", false, true, "message Accessibility Required"},
        {"the sheet never takes the keyboard", true, false, "message Smart Fill Stopped: Sheet Lost Focus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        permissions.set(c.permission, false);
        // Clears the focus left by the previous case. The sheet must then gain it through
        // activation, which the second case prevents.
        fakes().windows->focused.reset();
        fakes().windows->activationMovesFocus = c.focusArrives;
        fill.isAutoFilling = true;
        fill.isAutoFillExecutionInProgress = true;
        showPreview(SmartFillMode::row, {item("Name", "Ada")});
        fill.executeFill(true, true);
        ASSERT_TRUE(fakes().time->runUntilIdle());
        // The panel closes before the failure is known, so "cancel" comes first and the message
        // appears without the panel.
        EXPECT_EQ(host.calls, QStringList({"cancel", c.message}));
        EXPECT_FALSE(fill.isFilling);
        EXPECT_FALSE(fill.isAutoFilling);
        EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
        // After a failure the buttons' return is the last call. A completed plain fill adds a
        // refresh of the Auto Fill button after it.
        EXPECT_EQ(windowCalls.last(), "buttons on");
    }
}

// Cell mode has no next target, and here no continuation source either: the values are typed and nothing
// more happens (no arrow key, no wait, no new preview).
TEST_F(PreviewFillTest, FillAndNextWithoutAContinuationSourceOnlyFills)
{
    showPreview(SmartFillMode::cell, {item("Price", "9")});
    fill.executeFill(true, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    // 690 ms is the first paste at 120 plus the 570 ms up to the restore. Had the fill gone on to
    // an arrow key or a wait for the sheet, the clock would stand later.
    EXPECT_EQ(fakes().time->monotonic(), 690ms);
    EXPECT_TRUE(timeline().filter(arrowKeyDown).isEmpty());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(log.lines.contains("Preview Fill & Next requested: mode=cell, hasContinuationSource=false"));
}

TEST_F(PreviewFillTest, WhenTheSheetCountsAsMoved)
{
    // The cases below start from this context and mostly change a single part. A new cell name
    // counts as a move by itself, even with row and column unchanged. With the same name, row mode
    // goes by the row number, column mode by the column and the field name.
    const GoogleSheetsContext before = context("B3", 3, 2, QStringLiteral("Price"));
    // With no context now there is no move to see. With none before, a named cell is enough, while
    // an empty cell name is not.
    const struct {
        const char* name;
        std::optional<GoogleSheetsContext> previous;
        std::optional<GoogleSheetsContext> current;
        SmartFillMode mode;
        bool moved;
    } cases[] = {
        {"no context now", before, std::nullopt, SmartFillMode::row, false},
        {"nothing before, a cell now", std::nullopt, context("B4", 4, 2), SmartFillMode::row, true},
        {"nothing before, no cell now", std::nullopt, context("", 4, 2), SmartFillMode::row, false},
        {"another cell", before, context("C9", 3, 2, QStringLiteral("Price")), SmartFillMode::cell, true},
        {"same cell, another row", before, context("B3", 4, 2, QStringLiteral("Price")), SmartFillMode::row, true},
        {"same cell, another column, row mode", before, context("B3", 3, 3, QStringLiteral("Price")),
         SmartFillMode::row, false},
        {"same cell, another column", before, context("B3", 3, 3, QStringLiteral("Price")), SmartFillMode::column,
         true},
        {"same cell, another field", before, context("B3", 3, 2, QStringLiteral("Qty")), SmartFillMode::column, true},
        {"same cell, field gone", before, context("B3", 3, 2), SmartFillMode::column, true},
        {"same cell, another row, column mode", before, context("B3", 4, 2, QStringLiteral("Price")),
         SmartFillMode::column, false},
        {"unchanged", before, before, SmartFillMode::column, false},
        {"both without field", context("B3", 3, 2), context("B3", 3, 2), SmartFillMode::column, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewFill::hasSheetContextAdvanced(c.previous, c.current, c.mode), c.moved);
    }
}

// The sheet is looked at at once and every 80 ms; the wait ends at the first look that sees the move, or
// after 1.2 s (row) or 1.6 s (column).
TEST_F(PreviewFillTest, TheWaitForTheSheetLooksEvery80MillisecondsUntilItsLimit)
{
    // Looks fall on multiples of 80 ms. A move at 500 is seen at 560, one at 1500 at 1520. A move
    // at 1590 comes too late: the next multiple is 1600, which is the column limit, and the wait
    // ends there as timed out. Cell mode returns at once and logs nothing.
    const struct {
        SmartFillMode mode;
        std::optional<std::chrono::milliseconds> movesAt;
        std::chrono::milliseconds endsAt;
        QString line;
    } cases[] = {
        {SmartFillMode::row, std::nullopt, 1200ms, "Fill & Next context advance wait timed out: mode=row"},
        {SmartFillMode::column, std::nullopt, 1600ms, "Fill & Next context advance wait timed out: mode=column"},
        {SmartFillMode::row, 500ms, 560ms, "Fill & Next context advanced: mode=row"},
        {SmartFillMode::row, 0ms, 0ms, "Fill & Next context advanced: mode=row"},
        {SmartFillMode::column, 1590ms, 1600ms, "Fill & Next context advance wait timed out: mode=column"},
        {SmartFillMode::column, 1500ms, 1520ms, "Fill & Next context advanced: mode=column"},
        {SmartFillMode::cell, std::nullopt, 0ms, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString() + " " + std::to_string(c.endsAt.count()));
        // A new environment for each case starts its clock at zero, so endsAt can be compared with
        // the plain time. The scheduled move and the wait both run on this clock, not on the
        // fixture's.
        testsupport::FakeEnvironment fresh;
        log.lines.clear();
        stores.contexts.latestContext = context("B3", 3, 2, QStringLiteral("Price"));
        const GoogleSheetsContext moved = context("C4", 4, 3, QStringLiteral("Qty"));
        // An empty optional is not equal to 0ms and is false in the next condition, so a case
        // without a move passes through both branches. A move at zero is stored before the wait
        // begins, for its first look to find.
        if (c.movesAt == 0ms)
            stores.contexts.latestContext = moved;
        else if (c.movesAt)
            fresh.fakes.time->after(*c.movesAt, [this, moved] { stores.contexts.latestContext = moved; });
        bool ended = false;
        std::optional<std::chrono::milliseconds> endedAt;
        // The coroutine outlives the lambda object, which is gone at the end of this statement, so
        // it captures nothing and takes what it needs as parameters. The references stay valid
        // because the locals last until the end of the loop body and runUntilIdle finishes the
        // wait before that. QCoro starts the task at once, which makes the first look happen at
        // time zero.
        [](PreviewFill& fill, SmartFillMode mode, bool& ended, std::optional<std::chrono::milliseconds>& endedAt,
           platform::fake::FakeScheduler& time) -> QCoro::Task<> {
            co_await fill.waitForSheetContextAdvance(context("B3", 3, 2, QStringLiteral("Price")), mode);
            ended = true;
            endedAt = time.monotonic();
        }(fill, c.mode, ended, endedAt, *fresh.fakes.time);
        ASSERT_TRUE(fresh.fakes.time->runUntilIdle());
        ASSERT_TRUE(ended);
        EXPECT_EQ(endedAt, c.endsAt);
        EXPECT_EQ(log.lines, c.line.isEmpty() ? QStringList() : QStringList({c.line}));
    }
}

TEST_F(PreviewFillTest, TheAutoFillButtonNeedsASelectedSourceAndThePermission)
{
    // Outside the source list the button does nothing.
    showPreview(SmartFillMode::row, {item("Name", "Ada")});
    fill.didClickAutoFill();
    EXPECT_TRUE(host.calls.isEmpty());

    // The later click needs a sheet context with headers, or there would be no row to ask for.
    // Index 1 selects Receipt.
    pushRow(7);
    showSources(1);
    host.desktopAccess = false;
    fill.didClickAutoFill();
    EXPECT_EQ(host.calls, QStringList({"message Accessibility Required"}));
    EXPECT_FALSE(fill.isAutoFilling);

    host.desktopAccess = true;
    // Beyond the two rows, so no source is selected although the list is on display.
    state().selectedIndex = 5;
    fill.didClickAutoFill();
    EXPECT_EQ(host.calls.last(), "message No Smart Source");
    EXPECT_FALSE(fill.isAutoFilling);

    state().selectedIndex = 1;
    fill.didClickAutoFill();
    EXPECT_TRUE(fill.isAutoFilling);
    // Auto Fill is on, but its preview still waits for answers: the first flag covers the whole
    // run, the second one a single fill.
    EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
    // The full list has one entry, so the refused clicks before did not touch the button.
    EXPECT_EQ(windowCalls, QStringList({"auto fill button visible=true on=true"}));
    EXPECT_TRUE(log.lines.contains("Auto Fill started: source=Receipt"));
    EXPECT_EQ(coordinator().count(), 2) << "the row preview of the selected source, one request per header";

    // Clicked again on the source list, now titled "Stop".
    showSources(1);
    // The same click handler stops a running Auto Fill, and unlike the quiet endings it tells the
    // user so.
    fill.didClickAutoFill();
    EXPECT_FALSE(fill.isAutoFilling);
    EXPECT_EQ(host.calls.last(), "smart message Auto Fill Stopped");
    EXPECT_EQ(windowCalls.last(), "auto fill button visible=true on=false");
    EXPECT_EQ(log.lines.last(), "Auto Fill stopped");
}

TEST_F(PreviewFillTest, StoppingQuietlyAndStoppingWhenOff)
{
    // Auto Fill is off, so even true, which asks for the message, produces neither a message nor a
    // log line.
    fill.stopAutoFill(true);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());

    fill.isAutoFilling = true;
    fill.stopAutoFill(false);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(log.lines, QStringList({"Auto Fill stopped"}));
}

// An Auto Fill preview is filled once it has finished loading, and only a row preview; the last source
// ends Auto Fill with "Auto Fill Complete".
TEST_F(PreviewFillTest, AutoFillFillsAFinishedRowPreviewAndCompletesOnTheLastSource)
{
    // Set by hand instead of through the button, so no preview is requested and the updates are
    // the ones passed in below.
    fill.isAutoFilling = true;
    showPreview(SmartFillMode::row, {item("Name", "Ada")}, true);
    fill.handleAutoFillUpdate(state());
    showPreview(SmartFillMode::column, {item("Acme", "1")});
    fill.handleAutoFillUpdate(state());
    EXPECT_TRUE(host.calls.isEmpty());

    showPreview(SmartFillMode::row, {item("Name", "Ada")});
    fill.handleAutoFillUpdate(state());
    EXPECT_TRUE(fill.isAutoFillExecutionInProgress);
    EXPECT_TRUE(fill.isFilling);
    // States that arrive while the fill runs start nothing.
    showPreview(SmartFillMode::row, {item("Name", "Bob")});
    // Bob's row is finished and fillable, so the fill in progress is what holds it back; a second
    // start would show as another paste.
    fill.handleAutoFillUpdate(state());

    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set Ada", "690 clipboard restore text/plain"}));
    EXPECT_EQ(host.calls, QStringList({"cancel", "smart message Auto Fill Complete"}));
    EXPECT_FALSE(fill.isAutoFilling);
    EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
    EXPECT_FALSE(fill.isFilling);
}

TEST_F(PreviewFillTest, AutoFillStopsOnAPreviewWithoutRows)
{
    fill.isAutoFilling = true;
    showPreview(SmartFillMode::row, {});
    // Finished loading but empty: the update leads into a fill, which ends with the same message
    // as a click on an empty preview.
    fill.handleAutoFillUpdate(state());
    EXPECT_FALSE(fill.isAutoFilling);
    EXPECT_EQ(host.calls, QStringList({"message Nothing to Fill"}));
    EXPECT_TRUE(timeline().isEmpty());
}

// Fill & Next of a row: Down, the wait for the extension to report the move, and the preview of the next
// stored source, opened over the same sheet.
TEST_F(PreviewFillTest, FillAndNextInARowMovesDownAndOpensTheNextSourceOnceTheSheetMoved)
{
    sheetReportsDownMoves(550ms);
    pushRow(7);
    // Requested through the session, unlike showPreview, so the preview belongs to Invoice and the
    // fill knows where to continue.
    host.controller().preview().requestPreview(SmartFillMode::row, invoice, sheetApp());
    answerRow("Ada", "12");

    fill.executeFill(true, false);
    EXPECT_TRUE(log.lines.contains("Preview Fill & Next requested: mode=row, hasContinuationSource=true"));
    ASSERT_TRUE(advanceUntil([&] { return called("present row Receipt"); }));
    const auto presentedAt = fakes().time->monotonic();
    const QStringList downs = timeline().filter(" key down Down");
    ASSERT_EQ(downs.size(), 1);
    // An event line starts with its time in milliseconds, so the first word is the moment the key
    // went down.
    const auto downAt = std::chrono::milliseconds(downs.first().section(u' ', 0, 0).toLongLong());
    // The arrow key's 10 ms and 500 ms; the move is reported 550 ms after the key and seen by the look
    // 80 ms after the wait began.
    EXPECT_EQ(presentedAt - downAt, 510ms + 80ms);
    EXPECT_TRUE(log.lines.contains("Fill & Next context advanced: mode=row"));
    // Both cells of the row go in as one paste with a tab between them, which a sheet spreads over
    // neighbouring cells. In the test with an unchecked City the values were pasted one by one.
    EXPECT_EQ(pastedValues(), QStringList({"Ada\t12"}));
    EXPECT_EQ(coordinator().count(), 4) << "the next source's row, over the cell the sheet moved to";
    // Request 2 is the first one for Receipt. Row 8 shows that it was made from the context
    // reported after the move and not from row 7, where the fill began.
    EXPECT_EQ(coordinator().request(2).targetContext->activeRow, 8);
    EXPECT_FALSE(fill.isFilling);
}

TEST_F(PreviewFillTest, FillAndNextInAColumnMovesRightAndOpensTheSameSource)
{
    stores.contexts.update(context("B2", 2, 2, QStringLiteral("Total"), {"Name", "Total"}));
    host.controller().preview().requestPreview(SmartFillMode::column, invoice, sheetApp());
    ASSERT_EQ(coordinator().count(), 2);
    // Both answers belong to the Total column, one per sheet row. They are pasted together, joined
    // by a line feed, so the fill needs a single step right and none down.
    coordinator().succeed(0, {item("Total", "12")});
    coordinator().succeed(1, {item("Total", "30")});
    fakes().time->advance(300ms);

    fill.executeFill(true, false);
    ASSERT_TRUE(advanceUntil([&] { return called("present column Invoice"); }));
    EXPECT_EQ(timeline().filter(arrowKeyDown).size(), 1);
    EXPECT_EQ(timeline().filter(" key down Right").size(), 1);
    // No report is set up for this test, so the context stays at B2 and the preview opens after
    // the column's limit of 1.6 s.
    EXPECT_TRUE(log.lines.contains("Fill & Next context advance wait timed out: mode=column"));
    EXPECT_EQ(pastedValues(), QStringList({"12\n30"}));
}

// When the extension never reports the move, the next preview opens 1.2 s after the wait began anyway.
TEST_F(PreviewFillTest, TheNextPreviewOpensWhenTheSheetNeverReportsTheMove)
{
    // Without sheetReportsDownMoves the context remains on row 7 whatever keys are sent. The
    // preview then comes 510 ms for the key plus the full 1200 ms after Down.
    pushRow(7);
    host.controller().preview().requestPreview(SmartFillMode::row, invoice, sheetApp());
    answerRow("Ada", "12");
    fill.executeFill(true, false);
    ASSERT_TRUE(advanceUntil([&] { return called("present row Receipt"); }));
    const auto downAt = std::chrono::milliseconds(
        timeline().filter(" key down Down").first().section(u' ', 0, 0).toLongLong());
    EXPECT_EQ(fakes().time->monotonic() - downAt, 510ms + 1200ms);
    EXPECT_TRUE(log.lines.contains("Fill & Next context advance wait timed out: mode=row"));
}

// Auto Fill started on the newer of two sources fills its row, moves down, fills the older source's row
// and ends there.
TEST_F(PreviewFillTest, AutoFillRunsThroughTheSourcesAndCompletes)
{
    // The report arrives 100 ms after the key, well before the wait begins at 510 ms, so its first
    // look already sees the move.
    sheetReportsDownMoves(100ms);
    pushRow(7);
    showSources(0);
    fill.didClickAutoFill();
    // These answers are enough to start the fill: the finished preview is published, and the
    // fixture's connection passes it to handleAutoFillUpdate.
    answerRow("Ada", "12");
    // Requests 0 and 1 were for Invoice. The count of four means that Receipt's row has been asked
    // for and can be answered.
    ASSERT_TRUE(advanceUntil([&] { return coordinator().count() == 4; }));
    EXPECT_TRUE(fill.isAutoFilling);
    answerRow("Bea", "30");
    ASSERT_TRUE(advanceUntil([&] { return !fill.isAutoFilling; }));

    EXPECT_EQ(pastedValues(), QStringList({"Ada\t12", "Bea\t30"}));
    EXPECT_EQ(timeline().filter(" key down Down").size(), 1) << "no move after the last source";
    // Each fill closes the panel first, hence a "cancel" on either side of the one preview
    // presented in between.
    EXPECT_EQ(host.calls, QStringList({"cancel", "present row Receipt", "cancel", "smart message Auto Fill Complete"}));
    EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
    EXPECT_FALSE(fill.isFilling);
}

// Escape while the next source's preview loads ends Auto Fill: its late answers are never typed.
TEST_F(PreviewFillTest, AutoFillStoppedWhileThePreviewLoadsTypesNothingMore)
{
    sheetReportsDownMoves(100ms);
    pushRow(7);
    showSources(0);
    fill.didClickAutoFill();
    answerRow("Ada", "12");
    ASSERT_TRUE(advanceUntil([&] { return coordinator().count() == 4; }));

    // Auto Fill is stopped before the panel closes, while requests 2 and 3 are still open. Their
    // answers below would complete a fillable row, so nothing but the stop keeps them from being
    // typed.
    fill.stopAutoFill(true);
    host.cancelCandidateMode();
    coordinator().succeed(2, {item("Name", "Bea")});
    coordinator().succeed(3, {item("Total", "30")});
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(pastedValues(), QStringList({"Ada\t12"}));
    // The message of the stop came before this "cancel"; a further fill or preview would have
    // added a call after it.
    EXPECT_EQ(host.calls.last(), "cancel");
    EXPECT_TRUE(host.calls.contains("smart message Auto Fill Stopped"));
}

// A preview whose every row failed (no account, no network) types nothing and walks nowhere: Fill & Next
// and Auto Fill stop with the failure's words.
TEST_F(PreviewFillTest, APreviewWhoseRowsAllFailedStopsWithTheFailure)
{
    pushRow(7);
    showSources(0);
    fill.didClickAutoFill();
    const auto refused = std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems));
    // Both of the row's requests fail, Name and then Total. One good answer would be enough to go
    // on, as a later test shows.
    coordinator().fail(0, refused);
    coordinator().fail(1, refused);
    fakes().time->advance(300ms);

    EXPECT_FALSE(fill.isAutoFilling);
    // The failure's words are the one call: no "cancel", so the panel is not closed, and no "Auto
    // Fill Stopped" on top of the reason.
    EXPECT_EQ(host.calls, QStringList({"smart message Smart Fill Failed"}));
    EXPECT_TRUE(log.lines.contains("Preview Fill stopped: every row failed: Smart Fill Failed"));
    // The filter takes in any key event, so this rules out the paste shortcut as well as a step to
    // another cell.
    EXPECT_TRUE(timeline().filter(" key ").isEmpty());
    EXPECT_TRUE(state().isOpen) << "the preview stays for the user to read";
}

// Every row failed for the same reason: the HUD's card says it in a few words, the log holds the details.
TEST_F(PreviewFillTest, EveryRowFailedShowsTheFewWordsOfItsErrorAndLogsTheDetails)
{
    // Far too long for a card. The message must stay at a few words while the log is searched for
    // the whole body.
    const QString longBody(4096, QLatin1Char('x'));
    const struct {
        std::exception_ptr error;
        const char* shown;
        QString logged;
    } cases[] = {
        {std::make_exception_ptr(SmartAIClientError::authRequired(401, "Missing Smart Account token.")),
         "Smart Auth Required", "Missing Smart Account token."},
        {std::make_exception_ptr(SmartAIClientError::proxyStatus(500, longBody)), "Smart Fill Failed", longBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        host.calls.clear();
        log.lines.clear();
        pushRow(7);
        showSources(0);
        fill.didClickAutoFill();
        // The coordinator keeps the requests of the earlier case, so the two newest are addressed
        // from the end: 0 and 1 in the first pass, 2 and 3 in the second.
        coordinator().fail(coordinator().count() - 2, c.error);
        coordinator().fail(coordinator().count() - 1, c.error);
        fakes().time->advance(300ms);

        EXPECT_EQ(host.calls, QStringList({QStringLiteral("smart message ") + c.shown}));
        EXPECT_FALSE(log.lines.filter(c.logged).isEmpty());
        EXPECT_TRUE(timeline().filter(" key ").isEmpty());
    }
}

// Failed rows beside good ones: the good values are typed, the failed cells are left alone, and Auto Fill
// goes on.
TEST_F(PreviewFillTest, FailedRowsBesideGoodOnesAreSteppedOver)
{
    sheetReportsDownMoves(100ms);
    pushRow(7);
    showSources(0);
    fill.didClickAutoFill();
    // Name fails and Total succeeds, so the fill has to reach the second cell without writing to
    // the first.
    coordinator().fail(0, std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems)));
    coordinator().succeed(1, {item("Total", "12")});
    fakes().time->advance(300ms);
    ASSERT_TRUE(advanceUntil([&] { return called("present row Receipt"); }));
    EXPECT_EQ(pastedValues(), QStringList({"12"}));
    EXPECT_EQ(timeline().filter(" key down Right").size(), 1) << "one step right, over the failed Name";
    // Receipt still follows, so a partly failed row does not end the run as a fully failed one
    // does.
    EXPECT_TRUE(fill.isAutoFilling);
}

// Rows the answer left unchecked are the user's to decide: Auto Fill types nothing for them and moves on.
TEST_F(PreviewFillTest, AnAutoFillPreviewWithEveryRowUncheckedMovesOn)
{
    sheetReportsDownMoves(100ms);
    pushRow(7);
    showSources(0);
    fill.didClickAutoFill();
    // The answers succeed but come back unchecked with empty values. That is what separates this
    // case from failed rows, which would stop Auto Fill.
    coordinator().succeed(0, {item("Name", "", false)});
    coordinator().succeed(1, {item("Total", "", false)});
    fakes().time->advance(300ms);
    ASSERT_TRUE(advanceUntil([&] { return called("present row Receipt"); }));
    EXPECT_TRUE(pastedValues().isEmpty());
    // The move down happens although nothing was pasted, so the next source lands on its own row
    // and this one stays as it was.
    EXPECT_EQ(timeline().filter(" key down Down").size(), 1);
}

} // namespace
