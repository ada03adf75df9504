/*
 * Exercises filling a sheet from a preview, and Auto Fill on top of it, against fake windows,
 * clipboard and clock. A test puts a preview or a source list into the host's popup state, calls
 * PreviewFill, then runs the fake scheduler until idle, because a fill returns at once and types
 * in later steps. Results are read from the host's calls, the window callbacks, the time-stamped
 * platform events and the log. The rule for when the sheet has moved, and the wait built on it,
 * are checked from tables. Table loops reuse one PreviewFill, so each pass has to set its flags
 * and clear the records it compares in full.
 */
#include "panel/PreviewFill.h"

#include "FakePanelHost.h"
#include "app/paste/PasteManager.h"
#include "app/system/ScopedPermissions.h"
#include "platform/KeyCodes.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "support/KeyTimeline.h"
#include "support/PasteTarget.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using panelfixtures::FakePanelHost;
using panelfixtures::source;
using platform::RunningApp;

namespace {

PreviewItem item(const QString& label, const QString& value, bool isEnabled = true)
{
    PreviewItem made;
    made.id = QUuid::createUuid();
    made.label = label;
    made.value = value;
    made.isEnabled = isEnabled;
    return made;
}

// The fixture uses this one application both as the panel's host and as the focused window, so a
// fill has a target to activate and type into.
RunningApp sheetApp()
{
    RunningApp app;
    app.pid = 4242;
    app.window = 0x500001;
    app.wmClass = QStringLiteral("Chromium");
    app.localizedName = QStringLiteral("Chromium");
    return app;
}

// Leaving out the field gives a context without a field name, which column mode treats as
// different from one that has a name.
GoogleSheetsContext context(const QString& cell, int row, int column, std::optional<QString> field = std::nullopt)
{
    GoogleSheetsContext made;
    made.activeCell = cell;
    made.activeRow = row;
    made.activeColumn = column;
    made.fieldName = std::move(field);
    return made;
}

class PreviewFillTest : public testing::Test {
protected:
    PreviewFillTest()
    {
        host.host = sheetApp();
        fakes().windows->focused = sheetApp();
        // A fill overwrites the clipboard, so there has to be earlier content for the closing
        // "clipboard restore text/plain" to give back.
        fakes().clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
        testsupport::readsClipboardOnPaste(fakes());
    }

    platform::fake::FakePlatform& fakes() { return stores.environment.fakes; }
    CandidatePopupState& state() { return host.controller().state; }

    // Runs while the fixture is still being built. The callbacks capture only this and reach the
    // members when called, so the footer callback, which reads fill, must not run before fill is
    // constructed.
    PreviewFill::Window window()
    {
        PreviewFill::Window made;
        made.host = [this]() -> CandidatePanelHost* { return &host; };
        made.commitActivePreviewEdits = [this] { windowCalls << "commit edits"; };
        made.setFillButtonsEnabled = [this](bool enabled) {
            windowCalls << (enabled ? "buttons on" : "buttons off");
        };
        made.updateAutoFillFooterControls = [this](bool isVisible, const CandidatePopupState&) {
            // Records the Auto Fill flag as it is at the moment of the call, so the line also
            // shows whether the flag changed before the controls were refreshed.
            windowCalls << QStringLiteral("auto fill button visible=%1 on=%2")
                               .arg(isVisible ? "true" : "false", fill.isAutoFilling ? "true" : "false");
        };
        return made;
    }

    void showPreview(SmartFillMode mode, const QList<PreviewItem>& items, bool isLoading = false)
    {
        // The state is written directly, without opening anything through the controller, so a
        // test can swap in another preview even in the middle of a fill.
        state().isOpen = true;
        state().mode = PopupMode::smartFillPreview;
        state().smartFillMode = mode;
        state().previewItems = items;
        state().isPreviewLoading = isLoading;
    }
    void showSources(const QList<SmartSource>& sources, int selectedIndex = 0)
    {
        host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(sources));
        // Set after open, so that it replaces whatever selection opening made. The index is not
        // checked against the rows; one test moves it past the end on purpose.
        state().selectedIndex = selectedIndex;
    }
    QStringList timeline() const { return testsupport::timelineLines(stores.environment.fakes.recorder->events()); }
    // The clipboard's writes: the values, and the user's clipboard given back.
    QStringList pastes() const
    {
        // Sets are listed before restores whatever their true order; the millisecond stamp at the
        // front of each line still tells when each happened.
        QStringList writes = timeline().filter(QStringLiteral("clipboard set "));
        writes += timeline().filter(QStringLiteral("clipboard restore "));
        return writes;
    }

    // Members are built in this order and destroyed in reverse: host needs stores, and fill needs
    // window(), executor and contexts, so fill stays last.
    panelfixtures::Stores stores;
    FakePanelHost host{stores};
    GoogleSheetsContextStore contexts;
    SmartFillExecutor executor{PasteManager::shared()};
    // The first flag is the permission a fill needs; a case that turns it off gets "Accessibility
    // Required". It is separate from host.accessibility, which the Auto Fill button test switches.
    testsupport::ScopedPermissions permissions{true, false};
    testsupport::LogCapture log;
    QStringList windowCalls;
    PreviewFill fill{window(), executor, contexts};
};

TEST_F(PreviewFillTest, FillClosesThePanelTypesTheRowAndGivesTheButtonsBack)
{
    showPreview(SmartFillMode::row, {item("Name", "Ada"), item("Mood", "👍🏽", true), item("City", "x", false)});
    // The first argument asks for Fill & Next. The second is true only in the tests that have Auto
    // Fill on.
    fill.executeFill(false, false);
    // The clock has not moved yet: committing the edits, closing the panel, disabling the buttons
    // and activating the sheet all happen inside the call, before a value is pasted. Edits are
    // committed first, before the buttons go off.
    EXPECT_TRUE(fill.isFilling);
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_EQ(windowCalls, QStringList({"commit edits", "buttons off"}));
    EXPECT_EQ(timeline(), QStringList({"0 activate Chromium"}));

    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_FALSE(fill.isFilling);
    EXPECT_EQ(windowCalls, QStringList({"commit edits", "buttons off", "buttons on",
                                        "auto fill button visible=false on=false"}));
    // Ada is pasted at 120 ms and the emoji 280 ms later; the unchecked City adds no write, and
    // the user's clipboard comes back at 680 ms.
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set Ada", "400 clipboard set 👍🏽", "680 clipboard restore text/plain"}));
    // The emoji with its skin tone takes four UTF-16 units in a QString but is logged as one
    // character, so the count is of characters as a reader sees them.
    EXPECT_EQ(log.lines.mid(0, 3), QStringList({"Preview Fill requested: mode=Fill Row",
                                                 "Enabled item: Name, valueChars=3", "Enabled item: Mood, valueChars=1"}));
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
}

TEST_F(PreviewFillTest, ASecondFillWhileTheFirstTypesIsIgnored)
{
    showPreview(SmartFillMode::cell, {item("Price", "9")});
    fill.executeFill(false, false);
    // At 100 ms the first fill is running but has not reached its paste at 120 ms. The clipboard
    // still gets 9 and not 10, so replacing the preview does not change a fill under way, and the
    // single "cancel" shows that the second call turns back before closing the panel.
    fakes().time->advance(100ms);
    showPreview(SmartFillMode::cell, {item("Price", "10")});
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set 9", "310 clipboard restore text/plain"}));
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
}

TEST_F(PreviewFillTest, FillWhileThePreviewLoadsOnlyClosesThePanel)
{
    // The row is checked and has a value, so the loading flag alone is what holds the fill back.
    showPreview(SmartFillMode::row, {item("Name", "Ada")}, true);
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(timeline().isEmpty());
    EXPECT_FALSE(fill.isFilling);
}

TEST_F(PreviewFillTest, NothingToFillKeepsThePanelOpenAndEndsAutoFillQuietly)
{
    // A cell preview whose item is unchecked has nothing to fill, while the row and column cases
    // are refused because their lists are empty. Unchecked rows in those modes take another path,
    // tested next.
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
        // Both flags are raised again on each pass, since the pass before has cleared them.
        fill.isAutoFilling = true;
        fill.isAutoFillExecutionInProgress = true;
        showPreview(c.mode, c.items);
        fill.executeFill(true, true);
        EXPECT_EQ(host.calls, QStringList({"message Nothing to Fill"}));
        EXPECT_FALSE(fill.isAutoFilling);
        EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
        EXPECT_FALSE(fill.isFilling);
        // The whole log is compared, which shows that the refusal comes before the line announcing
        // a requested fill is written.
        EXPECT_EQ(log.lines, QStringList({"Auto Fill stopped"}));
    }
    EXPECT_TRUE(timeline().isEmpty());
}

// Every row unchecked still counts as a fill in column and row mode: the panel closes, nothing is typed.
TEST_F(PreviewFillTest, EveryRowUncheckedClosesThePanelAndTypesNothing)
{
    // Two unchecked items still make a non-empty list, so the fill goes as far as the executor,
    // which finds nothing to type and logs that.
    showPreview(SmartFillMode::column, {item("Acme", "", false), item("Beta", "2", false)});
    fill.executeFill(false, false);
    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(timeline().isEmpty());
    EXPECT_TRUE(log.lines.contains("SmartFillExecutor completed: nothing fillable"));
}

TEST_F(PreviewFillTest, AFailedFillGivesTheButtonsBackAndSaysWhy)
{
    // Each case breaks one condition and leaves the other intact, so the message can be traced to
    // a single cause.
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
        // With the focus taken away, the sheet has the keyboard only if activation moves it there.
        // Left focused from the set-up, the sheet would hide the failure the second case is about.
        fakes().windows->focused.reset();
        fakes().windows->activationMovesFocus = c.focusArrives;
        fill.isAutoFilling = true;
        fill.isAutoFillExecutionInProgress = true;
        showPreview(SmartFillMode::row, {item("Name", "Ada")});
        fill.executeFill(true, true);
        ASSERT_TRUE(fakes().time->runUntilIdle());
        // The order matters: the panel is closed before the failure is reported, so the reason
        // arrives as a message after "cancel".
        EXPECT_EQ(host.calls, QStringList({"cancel", c.message}));
        EXPECT_FALSE(fill.isFilling);
        EXPECT_FALSE(fill.isAutoFilling);
        EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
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
    // One value is pasted at 120 ms and the clipboard is given back at 310 ms. The clock stopping
    // there shows that no wait followed; a row wait that timed out would have added 1.2 s.
    EXPECT_EQ(fakes().time->monotonic(), 310ms);
    // The filter matches substrings, so this one check covers each key code that begins with 12.
    EXPECT_TRUE(timeline().filter("key down 12").isEmpty());
    EXPECT_EQ(host.calls, QStringList({"cancel"}));
    EXPECT_TRUE(log.lines.contains("Preview Fill & Next requested: mode=cell, hasContinuationSource=false"));
}

TEST_F(PreviewFillTest, WhenTheSheetCountsAsMoved)
{
    const GoogleSheetsContext before = context("B3", 3, 2, QStringLiteral("Price"));
    // A different cell name counts as a move even in cell mode. With the same name the mode
    // decides: row mode looks at the row number, column mode at the column number and the field.
    // So B3 going from column 2 to column 3 has moved in column mode but not in row mode. Without
    // an earlier context a non-empty cell is enough, and without a current one nothing has moved.
    // Names and numbers disagree on purpose in some cases, so that one property varies at a time.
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
    // Looks fall on multiples of 80 ms: a move at 500 ms is seen at 560 (7 × 80) and one at 1500
    // ms at 1520 (19 × 80). A move at 1590 ms would be seen at 1600, but that is the column limit,
    // and the limit wins. Cell mode neither waits nor logs, hence the empty line.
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
        // A new environment gives each case a clock that starts at 0, so endsAt can be compared as
        // an absolute time.
        testsupport::FakeEnvironment fresh;
        log.lines.clear();
        contexts.latestContext = context("B3", 3, 2, QStringLiteral("Price"));
        // Differs from B3 in cell, row, column and field, so it counts as a move in row and in
        // column mode.
        const GoogleSheetsContext moved = context("C4", 4, 3, QStringLiteral("Qty"));
        // A move at 0 is put in place directly, because the first look happens inside the call,
        // before the scheduler runs anything. An empty movesAt compares unequal to 0ms and plans
        // no move.
        if (c.movesAt == 0ms)
            contexts.latestContext = moved;
        else if (c.movesAt)
            fresh.fakes.time->after(*c.movesAt, [this, moved] { contexts.latestContext = moved; });
        bool ended = false;
        std::optional<std::chrono::milliseconds> endedAt;
        // The coroutine takes what it needs as parameters instead of captures: the lambda object
        // is gone at the end of this statement, while the coroutine may still be suspended. The
        // references point to locals that live until the scheduler has run dry.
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

    showSources({source("Alpha"), source("Beta")}, 1);
    // The selected index 1 is valid here, so the permission is the only reason for the refusal.
    host.accessibility = false;
    fill.didClickAutoFill();
    EXPECT_EQ(host.calls, QStringList({"message Accessibility Required"}));
    EXPECT_FALSE(fill.isAutoFilling);

    host.accessibility = true;
    // Index 5 lies past the two rows, which leaves no source to start from.
    state().selectedIndex = 5;
    fill.didClickAutoFill();
    EXPECT_EQ(host.calls.last(), "message No Smart Source");
    EXPECT_FALSE(fill.isAutoFilling);

    state().selectedIndex = 1;
    fill.didClickAutoFill();
    EXPECT_TRUE(fill.isAutoFilling);
    // Starting only switches the mode on. The fill itself begins when handleAutoFillUpdate
    // receives a finished row preview.
    EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
    // A single entry shows that the two refused clicks did not refresh the footer.
    EXPECT_EQ(windowCalls, QStringList({"auto fill button visible=true on=true"}));
    EXPECT_EQ(log.lines, QStringList({"Auto Fill started: source=Beta"}));

    // Clicked again, now titled "Stop".
    fill.didClickAutoFill();
    EXPECT_FALSE(fill.isAutoFilling);
    // Permission and selection are as before; the raised isAutoFilling flag is what turns the same
    // click into a stop.
    EXPECT_EQ(host.calls.last(), "smart message Auto Fill Stopped");
    EXPECT_EQ(windowCalls.last(), "auto fill button visible=true on=false");
    EXPECT_EQ(log.lines.last(), "Auto Fill stopped");
}

TEST_F(PreviewFillTest, StoppingQuietlyAndStoppingWhenOff)
{
    // With Auto Fill off the call leaves no trace, neither a message nor a log line, even with the
    // argument true.
    fill.stopAutoFill(true);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());

    fill.isAutoFilling = true;
    // With false the host shows no message, but the stop is still logged.
    fill.stopAutoFill(false);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(log.lines, QStringList({"Auto Fill stopped"}));
}

// An Auto Fill preview is filled once it has finished loading, and only a row preview; the last source
// ends Auto Fill with "Auto Fill Complete".
TEST_F(PreviewFillTest, AutoFillFillsAFinishedRowPreviewAndCompletesOnTheLastSource)
{
    // Set directly instead of through didClickAutoFill, so no source list has to be open first.
    fill.isAutoFilling = true;
    showPreview(SmartFillMode::row, {item("Name", "Ada")}, true);
    fill.handleAutoFillUpdate(state());
    showPreview(SmartFillMode::column, {item("Acme", "1")});
    fill.handleAutoFillUpdate(state());
    EXPECT_TRUE(host.calls.isEmpty());

    showPreview(SmartFillMode::row, {item("Name", "Ada")});
    fill.handleAutoFillUpdate(state());
    // Both flags are up as soon as the update returns. They hold until the run ends, which is why
    // the preview with Bob below never reaches the clipboard.
    EXPECT_TRUE(fill.isAutoFillExecutionInProgress);
    EXPECT_TRUE(fill.isFilling);
    // States that arrive while the fill runs start nothing.
    showPreview(SmartFillMode::row, {item("Name", "Bob")});
    fill.handleAutoFillUpdate(state());

    ASSERT_TRUE(fakes().time->runUntilIdle());
    EXPECT_EQ(pastes(), QStringList({"120 clipboard set Ada", "310 clipboard restore text/plain"}));
    // One "cancel" means one fill, and the closing message comes through the host's smart message,
    // not the plain one used for failures.
    EXPECT_EQ(host.calls, QStringList({"cancel", "smart message Auto Fill Complete"}));
    EXPECT_FALSE(fill.isAutoFilling);
    EXPECT_FALSE(fill.isAutoFillExecutionInProgress);
    EXPECT_FALSE(fill.isFilling);
}

TEST_F(PreviewFillTest, AutoFillStopsOnAPreviewWithoutRows)
{
    fill.isAutoFilling = true;
    // An empty row preview that is not loading counts as finished, so it ends Auto Fill instead of
    // leaving it waiting for rows.
    showPreview(SmartFillMode::row, {});
    fill.handleAutoFillUpdate(state());
    EXPECT_FALSE(fill.isAutoFilling);
    EXPECT_EQ(host.calls, QStringList({"message Nothing to Fill"}));
    EXPECT_TRUE(timeline().isEmpty());
}

} // namespace
