// The Smart Fill preview session: requests, the cell answer, and the row and column extraction revealed
// in row order on the fake clock.
#include "panel/SmartFillPreviewFixture.h"
#include "support/QtTestPrinters.h"

using namespace std::chrono_literals;
using panelfixtures::SmartFillPreviewTest;
using panelfixtures::source;

namespace {

// Takes the text from the error kind itself, so the expectations follow its wording.
QString noItems()
{
    return SmartFillUXError(SmartFillUXError::Kind::noPreviewItems).description();
}

} // namespace

// Four rows whose values arrive in the order 2, 0, 3 while the task of row 1 fails last.
TEST_F(SmartFillPreviewTest, TheWorkedRevealExample)
{
    // All four requests go out together in header order, so the number of a call is also the index
    // of its row.
    requestRow({"Name", "Email", "Phone", "City"});
    ASSERT_EQ(coordinator().count(), 4);
    EXPECT_EQ(labels(), (QStringList{"Name", "Email", "Phone", "City"}));
    EXPECT_EQ(values(), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(state().isPreviewLoading);
    EXPECT_EQ(state().previewLoadingIndex, 0);
    // Failures are kept by row id and not by index, so the id is noted for the check further down.
    const QUuid emailRow = state().previewItems.at(1).id;

    time().advance(1000ms);
    // Phone's value is held back: a row shows once every row above it is final, that is, has its
    // value or has failed.
    coordinator().succeed(2, {item("Phone", "555-0100")});
    EXPECT_EQ(values(), (QStringList{"", "", "", ""})) << "row 2 waits for the rows above it";
    EXPECT_FALSE(preview().isFlushingPendingPreviewItems()) << "the chain stops at once";
    EXPECT_EQ(state().previewLoadingIndex, 0);

    coordinator().succeed(0, {item("Name", "Ann Lee")});
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "", "", ""})) << "row 0 shows the moment it arrives";
    EXPECT_EQ(state().previewLoadingIndex, 1);
    // Showing a row always schedules a next step 140 ms later, even when the following row has
    // nothing to show yet.
    EXPECT_TRUE(preview().isFlushingPendingPreviewItems());
    time().advance(140ms);
    EXPECT_FALSE(preview().isFlushingPendingPreviewItems()) << "row 1 is missing: the chain ends";
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "", "", ""}));

    // City arrives while Email is still open, so rows 2 and 3 both wait and no amount of time
    // brings them up.
    coordinator().succeed(3, {item("City", "Oslo")});
    time().advance(500ms);
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "", "", ""}));
    EXPECT_TRUE(state().isPreviewLoading);

    const qint64 failedAt = time().monotonic().count();
    // The failure makes row 1 final and lifts the block. No chain is running, so row 2 shows in
    // the same moment, and row 3 follows one step later.
    coordinator().fail(1, failure());
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "", "555-0100", ""})) << "row 2 shows at once behind the failed row";
    // The failed row loses its check mark, since it has nothing to fill in; the row still waiting
    // for its turn keeps its own.
    EXPECT_EQ(checkMarks(), (QList<bool>{true, false, true, true}));
    EXPECT_EQ(state().previewFailures, (QMap<QUuid, QString>{{emailRow, "Smart Fill Failed"}}));
    // The index names the first row that is not final. Rows 0 to 2 are done, so it jumps from 1 to
    // 3 and skips the failed one.
    EXPECT_EQ(state().previewLoadingIndex, 3);
    EXPECT_TRUE(state().isPreviewLoading);

    // One millisecond short of the step first, then the last one: this pins the delay to exactly
    // 140 ms after the failure.
    time().advance(139ms);
    EXPECT_EQ(values().last(), "");
    time().advance(1ms);
    EXPECT_EQ(time().monotonic().count() - failedAt, 140);
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "", "555-0100", "Oslo"}));
    EXPECT_FALSE(state().isPreviewLoading) << "every row is final";
    EXPECT_EQ(state().previewLoadingIndex, std::nullopt);
    // Loading and the chain end at different times. The last row ends the loading, while the step
    // it scheduled is still due and finds nothing to do.
    EXPECT_TRUE(preview().isFlushingPendingPreviewItems());
    time().advance(140ms);
    EXPECT_FALSE(preview().isFlushingPendingPreviewItems()) << "the chain ends 0.14 s after the last row";
    EXPECT_EQ(state().previewFinishedIndexes, (QSet<int>{0, 1, 2, 3}));
    EXPECT_TRUE(errors.isEmpty()) << "a failed row is not reported to the HUD";
    // A timer left over here would mean that the chain went on after the last row.
    EXPECT_EQ(time().pendingCount(), 0);

    // Row 1 has a failure line and no "displayed" line, and the numbers in the others count rows
    // of the preview, not values shown so far: 1, 3, 4.
    EXPECT_EQ(log.lines.filter("SmartFill ").filter(QRegularExpression("displayed|failed")),
              (QStringList{"SmartFill displayed extracted item 1/4: Name",
                           "SmartFill header extraction failed: header=Email, error=Smart Fill Failed",
                           "SmartFill displayed extracted item 3/4: Phone",
                           "SmartFill displayed extracted item 4/4: City"}));
}

TEST_F(SmartFillPreviewTest, ValuesArrivingBackwardsShowTopDownOneEvery140Milliseconds)
{
    requestRow({"A", "B", "C", "D"});
    // Counts down from 3 to 1 and leaves row 0 open, so all three values pile up behind it.
    for (int index = 3; index > 0; --index)
        coordinator().succeed(index, {item("x", QStringLiteral("v%1").arg(index))});
    EXPECT_EQ(values(), (QStringList{"", "", "", ""}));
    // Waiting does not earn the rows below a head start; the 140 ms count from the moment row 0
    // shows.
    time().advance(300ms);
    coordinator().succeed(0, {item("x", "v0")});
    // The first entry is read without moving the clock, so it proves that row 0 shows at once.
    QStringList seen{values().join(',')};
    for (int step = 0; step < 3; ++step) {
        // Each round checks just before the step and exactly on it. Three rounds cover 420 ms and
        // bring up one row each, although all values were there from the start.
        time().advance(139ms);
        EXPECT_EQ(values().join(','), seen.last()) << "nothing new before 0.14 s";
        time().advance(1ms);
        seen.append(values().join(','));
    }
    EXPECT_EQ(seen, (QStringList{"v0,,,", "v0,v1,,", "v0,v1,v2,", "v0,v1,v2,v3"}));
}

TEST_F(SmartFillPreviewTest, EveryTaskFailingEndsTheLoadingWithEmptyUncheckedRowsAndNoMessage)
{
    requestRow({"Name", "Email", "Phone"});
    // Three ways for a task to end without a value: a plain failure, an answer without items and a
    // Smart Fill error. Each makes its row final, so the loading ends without the clock moving.
    coordinator().fail(0, failure());
    coordinator().succeed(1, {});
    coordinator().fail(2, std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)));
    EXPECT_EQ(values(), (QStringList{"", "", ""}));
    EXPECT_EQ(checkMarks(), (QList<bool>{false, false, false}));
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_TRUE(errors.isEmpty());
    const QList<PreviewItem>& rows = state().previewItems;
    // The same error kind reads differently by place: in a failed task sheetContextRequired gives
    // "Google Sheets is not connected", while a column refused for want of a field reports "Sheet
    // Context Required".
    EXPECT_EQ(state().previewFailures,
              (QMap<QUuid, QString>{{rows.at(0).id, "Smart Fill Failed"},
                                    {rows.at(1).id, noItems()},
                                    {rows.at(2).id, "Google Sheets is not connected"}}));
    EXPECT_TRUE(log.lines.contains("SmartFill header returned no item: Email"));
}

TEST_F(SmartFillPreviewTest, ARowTakesTheFirstItemOnOneLineUnderItsHeader)
{
    requestRow({"Name", "Email"});
    PreviewItem first = item("full_name", "  Ann\n  Lee ");
    // An offset of 0 is a real value and must come through as 0, not be taken for a missing one.
    first.rowOffset = 0;
    // One request asks for one header, so a second item is ignored even though its label fits the
    // header better than the first one's.
    coordinator().succeed(0, {first, item("Name", "ignored")});
    PreviewItem second = item("mail", "ann@example.org");
    // An answer may name its own source. This one differs from the selected invoice, so the row
    // shows which of the two won.
    second.sourceID = receipt.id;
    coordinator().succeed(1, {second});
    // Row 0 showed when it arrived; row 1 needs one step of 140 ms.
    time().advance(140ms);
    const QList<PreviewItem>& rows = state().previewItems;
    EXPECT_EQ(labels(), (QStringList{"Name", "Email"})) << "the header, never the service's label";
    EXPECT_EQ(values(), (QStringList{"Ann Lee", "ann@example.org"}));
    EXPECT_EQ(rows.at(0).sourceID, invoice.id) << "without its own, the row's source is the selected one";
    EXPECT_EQ(rows.at(0).rowOffset, 0);
    EXPECT_EQ(rows.at(1).sourceID, receipt.id);
}

TEST_F(SmartFillPreviewTest, EachRowTaskAsksForItsHeaderAloneUnderThePreviewsId)
{
    // Has to be stored before the request, because the saved instructions are read while it is
    // created. The key differs in case from the header, and the request carries the header's
    // spelling.
    stores.formats->setInstruction("lower case", "email");
    requestRow({"Name", "Email"});
    ASSERT_EQ(coordinator().count(), 2);
    const SmartFillRequest& email = coordinator().request(1);
    EXPECT_EQ(email.id, preview().currentSmartFillRequest()->id);
    EXPECT_EQ(coordinator().request(0).id, email.id);
    EXPECT_EQ(email.mode, SmartFillMode::row);
    EXPECT_EQ(email.targetContext->neighboringHeaders, QStringList{"Email"});
    EXPECT_EQ(email.formatInstructions, (QMap<QString, QString>{{"Email", "lower case"}}));
    // Name has no instruction, and Email's must not travel along with it.
    EXPECT_TRUE(coordinator().request(0).formatInstructions.isEmpty());
    EXPECT_TRUE(log.lines.contains("SmartFillRequest restored format instructions: count=1"));
    EXPECT_TRUE(log.lines.contains("SmartFill per-header extraction started: headers=2"));
    EXPECT_TRUE(log.lines.contains("SmartFill extracting header 2/2: Email"));
}

TEST_F(SmartFillPreviewTest, TheRowsHeadersStartAtTheFieldsOwnHeader)
{
    struct Case {
        const char* name;
        std::optional<QString> field;
        QStringList headers;
        QStringList rows;
        std::optional<QString> line;
    };
    // " Email " matches "email" at 1, so Name is left out and two headers remain. Without a match
    // or a field nothing is filtered: the second case still has three headers in its request, but
    // shows two rows because the blank header gets none.
    const std::vector<Case> cases = {
        {"spaces around the field", " Email ", {"Name", "email", "Phone"}, {"email", "Phone"},
         "SmartFillRequest Row headers filtered: start=Email, remaining=2"},
        {"no header matches", "Fax", {"Name", "", "Phone"}, {"Name", "Phone"}, std::nullopt},
        {"no field name", std::nullopt, {"Name", "Phone"}, {"Name", "Phone"}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        log.lines.clear();
        // Every round needs its own push, since a request uses up the context it takes.
        push(testCase.field, testCase.headers);
        preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
        EXPECT_EQ(labels(), testCase.rows) << testCase.name;
        EXPECT_EQ(preview().currentSmartFillRequest()->targetContext->neighboringHeaders.size(),
                  testCase.line ? 2 : testCase.headers.size())
            << testCase.name;
        // A missing log line becomes an empty string on both sides, so the cases without filtering
        // check that no such line was written.
        EXPECT_EQ(log.lines.filter("Row headers filtered").value(0, QString()), testCase.line.value_or(QString()))
            << testCase.name;
    }
}

TEST_F(SmartFillPreviewTest, AColumnAsksEveryStoredSourceForTheField)
{
    push("Price", {"Item", "Price"});
    // The selected source is not in the store on purpose: a column works through the stored
    // sources and pays no heed to the selected one.
    preview().requestPreview(SmartFillMode::column, source("Not stored"), std::nullopt);
    EXPECT_EQ(labels(), (QStringList{"Price", "Price", "Price"}));
    ASSERT_EQ(coordinator().count(), 3);
    for (int index = 0; index < 3; ++index) {
        const SmartFillRequest& request = coordinator().request(index);
        // For the user this is a column, but each source is asked as a single cell with itself as
        // the only source, so row and call index agree here too.
        EXPECT_EQ(request.mode, SmartFillMode::cell);
        EXPECT_EQ(request.sources, QList<SmartSource>{stores.sources->sources.at(index)});
    }
    EXPECT_TRUE(log.lines.contains(R"(SmartFillRequest created: mode=column, sources=3, order=["Invoice", "Receipt", "Memo"])"));
    EXPECT_TRUE(log.lines.contains("SmartFill per-source extraction started: sources=3, field=Price"));
    EXPECT_TRUE(log.lines.contains("SmartFill extracting source 3/3: Memo"));

    // Row 1 arrives first and waits, row 2 fails, then row 0 shows at once. One step later row 1
    // follows; row 2 is final already, so the loading ends with it.
    coordinator().succeed(1, {item("x", "$4")});
    coordinator().fail(2, failure());
    coordinator().succeed(0, {item("x", "$3")});
    time().advance(140ms);
    EXPECT_EQ(values(), (QStringList{"$3", "$4", ""}));
    EXPECT_EQ(state().previewItems.at(1).sourceID, receipt.id) << "a column row's source is its own";
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_TRUE(log.lines.contains("SmartFill source extraction failed: source=Memo, error=Smart Fill Failed"));
}

TEST_F(SmartFillPreviewTest, AColumnWithoutStoredSourcesEndsAtOnceWithNoPreviewItems)
{
    // The rows of a column come from the store, so without sources there are none, nothing is sent
    // and the error is reported right away.
    stores.sources->sources.clear();
    push("Price", {"Price"});
    preview().requestPreview(SmartFillMode::column, invoice, std::nullopt);
    EXPECT_TRUE(state().previewItems.isEmpty());
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_EQ(errors, QStringList{noItems()});
    EXPECT_EQ(coordinator().count(), 0);
}

TEST_F(SmartFillPreviewTest, AContextIsTakenOnceAndOnlyWhileFresh)
{
    // Puts a preview on display and uses up its push. The first case below relies on that, as it
    // asks again without a new one.
    requestRow({"Name", "Email"});
    const CandidatePopupState shown = state();
    const int publishedBefore = int(published.size());

    struct Case {
        const char* name;
        std::function<void()> arrange;
        SmartFillMode mode;
        QString reason;
    };
    // A stale or used context counts as none at all and gives the same reason as a missing cell.
    // The 30050 ms lie just past the limit of 30 s. The third case has a field but a blank cell,
    // and the cell decides.
    const std::vector<Case> cases = {
        {"the same push again", [] {}, SmartFillMode::row, "Select a Sheet Cell First"},
        {"a push older than 30 s",
         [this] {
             push("Name", {"Name"});
             time().advance(30050ms);
         },
         SmartFillMode::row, "Select a Sheet Cell First"},
        {"a blank active cell with a field", [this] { push("Name", {"Name"}, " "); }, SmartFillMode::cell,
         "Select a Sheet Cell First"},
        {"a column without a field", [this] { push(std::nullopt, {"Name"}); }, SmartFillMode::column,
         "Sheet Context Required"},
    };
    for (const Case& testCase : cases) {
        testCase.arrange();
        // Cleared after the arrangement, so the one expected error comes from the request itself.
        errors.clear();
        preview().requestPreview(testCase.mode, invoice, std::nullopt);
        EXPECT_EQ(errors, QStringList{testCase.reason}) << testCase.name;
        EXPECT_EQ(log.lines.last(), "SmartFillRequest blocked: mode=" + rawValue(testCase.mode) + ", reason="
                                        + testCase.reason)
            << testCase.name;
        // A refusal leaves everything as it was: the earlier rows stay and nothing is published.
        EXPECT_EQ(state().previewItems, shown.previewItems) << testCase.name;
        EXPECT_EQ(published.size(), publishedBefore) << testCase.name;
    }
    // A refused request used up its push too.
    preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    // The last push had the header "Name", enough for a row if it were still unused. The line
    // stands last but one because the "blocked" line follows it.
    EXPECT_EQ(log.lines.at(log.lines.size() - 2), "Google Sheets context ignored: already used for Smart Fill");

    push("Name", {"Name"});
    time().advance(29900ms);
    preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    EXPECT_EQ(labels(), QStringList{"Name"}) << "a push 29.9 s old is still taken";
}

TEST_F(SmartFillPreviewTest, ANewRequestOrTabDropsTheValuesOfTheRunningPreview)
{
    requestRow({"Name", "Email"});
    // Name shows at once and schedules a step, so there is a running chain when the user leaves
    // the preview.
    coordinator().succeed(0, {item("Name", "Ann")});
    controller.switchMode();
    EXPECT_EQ(state().mode, PopupMode::smartSource);
    // Email's answer comes too late, after the Tab. The second that follows would give the pending
    // step time to show it if the preview were still live.
    coordinator().succeed(1, {item("Email", "ann@example.org")});
    time().advance(1s);
    EXPECT_EQ(state().previewItems.at(1).value, "") << "after Tab the values are dropped";

    // These are calls 2 and 3, after the two of the first preview. Phone's answer therefore
    // belongs to a preview already replaced by City.
    requestRow({"Phone"});
    requestRow({"City"});
    coordinator().succeed(2, {item("Phone", "555")});
    EXPECT_EQ(values(), QStringList{""}) << "values of the older preview are dropped";
    coordinator().succeed(3, {item("City", "Oslo")});
    EXPECT_EQ(values(), QStringList{"Oslo"});
}

TEST_F(SmartFillPreviewTest, AnOlderRevealStepDoesNotCutTheNewPreviewsChainShort)
{
    requestRow({"A", "B"});
    coordinator().succeed(0, {item("A", "old")}); // a step is scheduled 0.14 s later
    time().advance(100ms);
    // On the clock: the old step is due at 140 ms, the new preview starts at 100 ms and shows C at
    // once, so its own next step is due at 240 ms.
    requestRow({"C", "D", "E"});
    coordinator().succeed(2, {item("C", "c")}); // at once
    time().advance(60ms);                        // the old step's time has passed
    // It is now 160 ms. Had the old step ended the new chain at 140 ms, D would count as a fresh
    // start and show right away.
    coordinator().succeed(3, {item("D", "d")});
    EXPECT_EQ(values(), (QStringList{"c", "", ""})) << "row D waits for its own turn";
    // Reaches 240 ms, exactly 140 ms after C.
    time().advance(80ms);
    EXPECT_EQ(values(), (QStringList{"c", "d", ""}));
}

TEST_F(SmartFillPreviewTest, AValueTypedBeforeItsTurnIsReplacedButKeepsTheUsersCheckMark)
{
    requestRow({"Name", "Email"});
    const QUuid email = state().previewItems.at(1).id;
    // The row is still waiting for its answer. Typing into it does not make it final, so the
    // extracted value takes its place later on.
    preview().updatePreviewItem(email, QStringLiteral("typed"), false);
    coordinator().succeed(1, {item("Email", "ann@example.org", true)});
    coordinator().succeed(0, {item("Name", "Ann")});
    time().advance(140ms);
    EXPECT_EQ(values(), (QStringList{"Ann", "ann@example.org"}));
    // The answer says true, but the row was no longer blank when it was revealed, so the user's
    // false holds.
    EXPECT_EQ(checkMarks(), (QList<bool>{true, false}));
    EXPECT_EQ(state().previewItems.at(1).id, email) << "a revealed row keeps the placeholder's id";
}

// A cell.

TEST_F(SmartFillPreviewTest, ACellShowsItsWholeAnswerWhenItArrives)
{
    push("Total", {"Item", "Total"});
    preview().requestPreview(SmartFillMode::cell, invoice, std::nullopt);
    ASSERT_EQ(coordinator().count(), 1);
    EXPECT_EQ(labels(), QStringList{"Total"});
    EXPECT_EQ(coordinator().request(0).id, preview().currentSmartFillRequest()->id);
    PreviewItem answer = item("Total", " 12\n  EUR ");
    // A cell has a single request, so its answer needs no step of the clock and shows inside this
    // call.
    coordinator().succeed(0, {answer});
    EXPECT_EQ(values(), QStringList{"12 EUR"});
    // The rows are replaced here, not filled as in a row or column preview, so an id noted from
    // the placeholder no longer finds the row.
    EXPECT_EQ(state().previewItems.at(0).id, answer.id) << "a cell row takes the answer's id";
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_EQ(state().previewFinishedIndexes, QSet<int>{0});
    EXPECT_TRUE(log.lines.contains("SmartFillResult displayed: mode=cell, items=1"));
}

TEST_F(SmartFillPreviewTest, AnEmptyCellAnswerRemovesItsRows)
{
    push("Total", {"Total"});
    preview().requestPreview(SmartFillMode::cell, invoice, std::nullopt);
    // An answer without items is an error for a cell, and the placeholder goes with it. A failed
    // request, by contrast, keeps its row.
    coordinator().succeed(0, {});
    EXPECT_TRUE(state().previewItems.isEmpty());
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_EQ(errors, QStringList{noItems()});
}

TEST_F(SmartFillPreviewTest, AFailedCellEndsItsLoadingAndKeepsItsFailure)
{
    push("Total", {"Total"});
    preview().requestPreview(SmartFillMode::cell, invoice, std::nullopt);
    // A cell is the whole preview, so its failure is both kept at the row and reported, where a
    // failed row of a larger preview is just kept.
    coordinator().fail(0, failure());
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_EQ(state().previewLoadingIndex, std::nullopt);
    ASSERT_EQ(state().previewItems.size(), 1);
    EXPECT_FALSE(state().previewItems.at(0).isEnabled) << "an empty row that will get no value is not filled";
    EXPECT_EQ(state().previewFailures.value(state().previewItems.at(0).id), "Smart Fill Failed");
    EXPECT_EQ(errors, QStringList{"Smart Fill Failed"});
    EXPECT_TRUE(log.lines.contains("Error generating preview: Smart Fill Failed"));

    // A value the user types in ends the failure.
    preview().updatePreviewItem(state().previewItems.at(0).id, QStringLiteral("42"), true);
    // The row has a value and a check mark again, so it can be filled and must not go on showing
    // an old failure.
    EXPECT_TRUE(state().previewFailures.isEmpty());
}

TEST_F(SmartFillPreviewTest, AnswersOfASupersededCellChangeNothingButStillReport)
{
    struct Case {
        const char* name;
        std::function<void(int)> answer;
        QString error;
    };
    // The two error cases still send their message, as the user did ask for that cell; the value
    // is dropped in silence. None of the three may touch the rows.
    const std::vector<Case> cases = {
        {"a failure", [this](int call) { coordinator().fail(call, failure()); }, "Smart Fill Failed"},
        {"an empty answer", [this](int call) { coordinator().succeed(call, {}); }, noItems()},
        {"a value", [this](int call) { coordinator().succeed(call, {item("Total", "9")}); }, QString()},
    };
    for (const Case& testCase : cases) {
        push("Total", {"Total"});
        preview().requestPreview(SmartFillMode::cell, invoice, std::nullopt);
        // Noted before the row request, whose two calls then follow as cellCall + 1 and cellCall +
        // 2.
        const int cellCall = coordinator().count() - 1;
        requestRow({"Name", "Email"});
        // With Ann shown and Email open, the newer preview has a value, a loading state and an
        // index of 1 that a stale answer could spoil.
        coordinator().succeed(cellCall + 1, {item("Name", "Ann")});
        // The setup writes log lines of its own; clearing here leaves those caused by the late
        // answer.
        errors.clear();
        log.lines.clear();

        testCase.answer(cellCall);
        EXPECT_EQ(labels(), (QStringList{"Name", "Email"})) << testCase.name;
        EXPECT_EQ(values(), (QStringList{"Ann", ""})) << testCase.name;
        EXPECT_TRUE(state().isPreviewLoading) << testCase.name << ": the row preview is still loading";
        EXPECT_EQ(state().previewLoadingIndex, 1) << testCase.name;
        EXPECT_TRUE(state().previewFailures.isEmpty()) << testCase.name;
        EXPECT_EQ(errors, testCase.error.isEmpty() ? QStringList() : QStringList{testCase.error}) << testCase.name;
        // The two answers that succeed are logged as stale; for the failed request this line is
        // not asked for.
        if (testCase.error != "Smart Fill Failed")
            EXPECT_TRUE(log.lines.contains("SmartFillResult ignored: stale request")) << testCase.name;
        // Lets the step scheduled by Ann run out before the next case starts its own preview.
        time().advance(1s);
    }
}

TEST_F(SmartFillPreviewTest, ACellAnswerAfterTabBringsThePreviewBack)
{
    push("Total", {"Total"});
    preview().requestPreview(SmartFillMode::cell, invoice, std::nullopt);
    // The Tab leaves the preview without a new request, so the cell's answer still belongs to the
    // current one. It shows and switches the mode back, while late values of a row preview are
    // dropped after a Tab.
    controller.switchMode();
    coordinator().succeed(0, {item("Total", "9")});
    EXPECT_EQ(state().mode, PopupMode::smartFillPreview);
    EXPECT_EQ(values(), QStringList{"9"});
}

TEST_F(SmartFillPreviewTest, AClosedPanelDropsLateAnswers)
{
    requestRow({"Name"});
    // Closing clears the rows, and the late answer must neither bring them back nor schedule a
    // step.
    controller.close();
    coordinator().succeed(0, {item("Name", "Ann")});
    EXPECT_TRUE(state().previewItems.isEmpty());
    EXPECT_EQ(time().pendingCount(), 0);
}

TEST_F(SmartFillPreviewTest, TheRequestsLogLines)
{
    log.lines.clear();
    push("Email", {"Name", "Email", "Phone"});
    preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    // The order is part of the check: the context is logged as it stands with 3 headers, then cut
    // down to start at Email, and from there on every line counts 2. One selected source gives
    // sources=1 for a row.
    EXPECT_EQ(log.lines.mid(0, 7),
              (QStringList{"Google Sheets context updated: cell=C7, field=Email, headers=3, confirmed=false",
                           "SmartFillRequest latest GoogleSheetsContext exists: cell=C7, field=Email, headers=3",
                           "SmartFillRequest Row headers filtered: start=Email, remaining=2",
                           "SmartFillRequest target context: cell=C7, field=Email, headers=2",
                           "SmartFillRequest created: mode=row, sources=1",
                           "SmartFillRequest includes formatInstructions count=0",
                           "SmartFill per-header extraction started: headers=2"}));
    log.lines.clear();
    preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    // No new push came, yet the line still appears first: it tells that a context exists, before
    // it is decided whether that context may be used again.
    EXPECT_EQ(log.lines.first(), "SmartFillRequest latest GoogleSheetsContext exists: cell=C7, field=Email, headers=3");
}

// Fill & Next's continuation.

TEST_F(SmartFillPreviewTest, TheContinuationSourceOfEachMode)
{
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::column), invoice)
        << "without a preview, the first stored source";
    push("Price", {"Price"});
    // Receipt is the middle one of the three stored sources, so the source before it, itself and
    // the one after it can be told apart.
    preview().requestPreview(SmartFillMode::row, receipt, std::nullopt);
    // A row goes on with the source after the previewed one, a column stays with the previewed
    // one, and a cell has no continuation.
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::row), memo);
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::column), receipt);
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::cell), std::nullopt);
    // The store changes while the preview stays. The continuation is worked out on each call from
    // the present store, so Receipt is no longer found and the series begins again at Invoice.
    stores.sources->sources = {invoice, memo};
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::row), invoice)
        << "after the previewed source was deleted, the first stored source";
    push("Price", {"Price"});
    // Memo is found at the end of the store. That is different from a deleted source: the series
    // stops and does not wrap around to Invoice.
    preview().requestPreview(SmartFillMode::row, memo, std::nullopt);
    EXPECT_EQ(preview().continuationSourceForCurrentPreview(SmartFillMode::row), std::nullopt)
        << "the last source has none";
}
