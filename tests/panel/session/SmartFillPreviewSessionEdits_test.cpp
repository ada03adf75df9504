// The user's edits of a Smart Fill preview and the format apply, in the preview session.
#include "panel/SmartFillPreviewFixture.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "support/QtTestPrinters.h"
#include "support/TaskOutcome.h"

using namespace std::chrono_literals;
using panelfixtures::SmartFillPreviewTest;
using testsupport::TaskOutcome;

namespace {

// Gives the tests a finished row preview and splits an apply in two: startApply runs it up to its
// request, the test then answers through the coordinator, and finished collects the result. Edits
// or a closed panel can be placed between the two halves.
class FormatApplyTest : public SmartFillPreviewTest {
protected:
    // A row preview of three filled rows.
    void showRow()
    {
        // One request goes out for each header, so the last three calls belong to this preview
        // even if a test made others before.
        requestRow({"Name", "Email", "Phone"});
        for (int index = 0; index < 3; ++index)
            coordinator().succeed(coordinator().count() - 3 + index, {item("x", QStringLiteral("old %1").arg(index))});
        // Row 0 shows at once, row 1 after 140 ms and row 2 after 280 ms, so one second is enough
        // to reveal all three.
        time().advance(1s);
        ASSERT_FALSE(state().isPreviewLoading);
    }
    // Starts an apply; it waits for the coordinator's answer to the last request.
    QCoro::Task<TaskOutcome<std::optional<int>>> startApply()
    {
        return testsupport::catchingOutcome(preview().applyFormatInstructions());
    }
    // Being ready is checked first because waitFor would otherwise run an event loop for an answer
    // that the test has not given.
    static TaskOutcome<std::optional<int>> finished(QCoro::Task<TaskOutcome<std::optional<int>>>& apply)
    {
        EXPECT_TRUE(apply.isReady());
        return QCoro::waitFor(apply);
    }
    // Holds for the newest request at the moment of the call; keep the number in a variable if
    // more requests follow before the answer.
    int lastCall() { return coordinator().count() - 1; }
};

} // namespace

TEST_F(FormatApplyTest, ApplyAsksForTheWholePreviewAgainAndKeepsTheUsersCheckMarks)
{
    showRow();
    // The id is copied before the apply, since a successful apply puts its own request in place of
    // this one.
    const QUuid oldRequest = preview().currentSmartFillRequest()->id;
    preview().updatePreviewItem(state().previewItems.at(1).id, std::nullopt, false);
    preview().updateCommonFormatInstruction("  upper case ");
    preview().updateFormatInstruction("Email", "lower case");
    preview().updateFormatInstruction("Phone", "   ");
    // The edits above publish too; clearing here leaves the later count to the apply alone.
    published.clear();

    auto apply = startApply();
    // Three calls came from the row preview, so the apply is the fourth, at index 3. Unlike the
    // first extraction it is not split by header.
    ASSERT_EQ(coordinator().count(), 4) << "one request for the whole preview";
    const SmartFillRequest& request = coordinator().request(3);
    EXPECT_NE(request.id, oldRequest);
    EXPECT_EQ(request.mode, SmartFillMode::row);
    EXPECT_EQ(request.selectedSource, invoice);
    EXPECT_EQ(request.targetContext->neighboringHeaders, (QStringList{"Name", "Email", "Phone"}));
    EXPECT_EQ(request.commonFormatInstruction, "upper case");
    EXPECT_EQ(request.formatInstructions, (QMap<QString, QString>{{"Email", "lower case"}}));
    EXPECT_EQ(values(), (QStringList{"old 0", "old 1", "old 2"})) << "nothing changes while it runs";
    EXPECT_TRUE(published.isEmpty());

    // The old marks are true, false, true. Name, Email and Phone take them by position, so the
    // answer's true for Email and false for Phone lose. The second Email at position 3 has no old
    // row there and takes false from the old Email; Fax is unknown and keeps its own false.
    coordinator().succeed(3, {item("Name", "ANN"), item("Email", " ann@\nexample.org ", true),
                              item("Phone", "555", false), item("Email", "second", true), item("Fax", "1", false)});
    const TaskOutcome<std::optional<int>> outcome = finished(apply);
    // The outer optional says that the task ended with a value, the inner one is what the apply
    // returned: here the number of rows.
    EXPECT_EQ(outcome.value, std::optional<std::optional<int>>(5));
    EXPECT_EQ(values(), (QStringList{"ANN", "ann@ example.org", "555", "second", "1"}));
    EXPECT_EQ(checkMarks(), (QList<bool>{true, false, true, false, false}))
        << "by position, then by label, then as answered";
    EXPECT_EQ(preview().currentSmartFillRequest()->id, request.id);
    EXPECT_FALSE(state().isPreviewLoading);
    EXPECT_EQ(state().previewFinishedIndexes, (QSet<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(state().commonFormatInstruction, "upper case");
    // The request drops the blank Phone instruction and trims the rest, but the state keeps the
    // blank text in the user's field.
    EXPECT_EQ(state().formatInstructions,
              (QMap<QString, QString>{{"Email", "lower case"}, {"Phone", "   "}})) << "as the user left them";
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(log.lines.contains("Format Apply requested: common=true, instructions=1"));
    EXPECT_TRUE(log.lines.contains("Format Apply success: updated items=5"));
}

TEST_F(FormatApplyTest, InstructionsAreSavedAsTheyAreTypedAndBlankOnesRemoved)
{
    showRow();
    preview().updateFormatInstruction("Email", "lower case");
    preview().updateCommonFormatInstruction("upper case");
    // Saved under "Email" and asked for as "email": the store finds labels in any case and answers
    // with the key it was asked for.
    EXPECT_EQ(stores.formats->instructions({"email"}), (QMap<QString, QString>{{"email", "lower case"}}))
        << "saved at once, without an apply";
    EXPECT_EQ(stores.formats->commonInstructionValue(), "upper case");
    EXPECT_TRUE(log.lines.contains("Format instruction changed: label=Email"));
    EXPECT_TRUE(log.lines.contains("Common format instruction changed"));

    // Blank text deletes the stored instruction instead of storing spaces, so the apply below
    // counts zero instructions and no common one.
    preview().updateFormatInstruction("Email", "  ");
    preview().updateCommonFormatInstruction(" \n ");
    EXPECT_TRUE(stores.formats->instructions({"Email"}).isEmpty());
    auto apply = startApply();
    EXPECT_TRUE(coordinator().request(lastCall()).formatInstructions.isEmpty());
    EXPECT_TRUE(log.lines.contains("Format Apply requested: common=false, instructions=0"));
    EXPECT_EQ(stores.formats->commonInstructionValue(), "");
    coordinator().succeed(lastCall(), {item("Name", "x")});
    EXPECT_EQ(finished(apply).value, std::optional<std::optional<int>>(1));
}

TEST_F(FormatApplyTest, WithoutAPreviewApplyReturnsZeroAndSavesNothing)
{
        // Written straight to the store, so its survival shows that an apply without a preview
        // ends before it saves anything.
        stores.formats->setCommonInstruction("stored");
    auto apply = startApply();
    EXPECT_EQ(finished(apply).value, std::optional<std::optional<int>>(0));
    EXPECT_EQ(coordinator().count(), 0);
    EXPECT_EQ(stores.formats->commonInstructionValue(), "stored");
}

TEST_F(FormatApplyTest, AFailedOrEmptyApplyLeavesTheRowsAsTheyAre)
{
    showRow();
    const CandidatePopupState before = state();
    const QUuid shownRequest = preview().currentSmartFillRequest()->id;
    struct Case {
        const char* name;
        std::function<void(int)> answer;
        QString error;
    };
    // Both cases can run on the same preview because neither may change it; the second would start
    // from wrong rows if the first did.
    const std::vector<Case> cases = {
        {"an answer without items", [this](int call) { coordinator().succeed(call, {}); }, "No Preview Items"},
        {"a failure", [this](int call) { coordinator().fail(call, failure()); }, "Smart Fill Failed"},
    };
    for (const Case& testCase : cases) {
        preview().updateFormatInstruction("Name", "full");
        auto apply = startApply();
        testCase.answer(lastCall());
        const TaskOutcome<std::optional<int>> outcome = finished(apply);
        // The error comes back through the task's outcome, so whoever started the apply learns of
        // it while rows and current request stay.
        EXPECT_EQ(DescribedError::text(outcome.error), testCase.error) << testCase.name;
        EXPECT_EQ(state().previewItems, before.previewItems) << testCase.name;
        EXPECT_EQ(preview().currentSmartFillRequest()->id, shownRequest) << testCase.name;
        EXPECT_EQ(stores.formats->instructions({"Name"}).value("Name"), "full") << testCase.name << ": still saved";
    }
}

TEST_F(FormatApplyTest, AnAnswerForAPreviewNoLongerOnDisplayIsDropped)
{
    showRow();
    auto apply = startApply();
    // Taken now, because the row request below adds a call and lastCall would then point at that
    // one.
    const int applyCall = lastCall();
    // The panel closes and opens again over another row preview meanwhile.
    controller.close();
    controller.open(PopupMode::smartSource, {});
    requestRow({"City"});
    const CandidatePopupState other = state();

    coordinator().succeed(applyCall, {item("Name", "stale"), item("Email", "stale"), item("Phone", "stale")});
    const TaskOutcome<std::optional<int>> outcome = finished(apply);
    // The outer value is present and the inner one empty. That sets a dropped answer apart from an
    // error, which has no outer value, and from an apply without a preview, which returns zero.
    EXPECT_TRUE(outcome.value && !*outcome.value) << "dropped, with no error";
    EXPECT_EQ(state().previewItems, other.previewItems);
    // City still awaits its own answer; the stale apply must not end the loading of a preview it
    // does not belong to.
    EXPECT_TRUE(state().isPreviewLoading);
    EXPECT_TRUE(log.lines.contains("Format Apply ignored: stale request"));
    coordinator().succeed(lastCall(), {item("City", "Oslo")});
    EXPECT_EQ(values(), QStringList{"Oslo"}) << "the new preview goes on";
}

TEST_F(FormatApplyTest, AfterAnApplyLateValuesOfTheOldPreviewAreDropped)
{
    requestRow({"Name", "Email"});
    // Name is on display and call 1 for Email stays open, so the apply starts in a half-filled
    // preview as call 2.
    coordinator().succeed(0, {item("Name", "Ann")});
    auto apply = startApply();
    coordinator().succeed(2, {item("Name", "ANN"), item("Email", "ANN@EXAMPLE.ORG")});
    ASSERT_EQ(finished(apply).value, std::optional<std::optional<int>>(2));
    // The old Email task answers after the apply has replaced the request. The second that follows
    // gives a reveal step time to run, so an unchanged value means a dropped one and not a delayed
    // one.
    coordinator().succeed(1, {item("Email", "late")});
    time().advance(1s);
    EXPECT_EQ(values(), (QStringList{"ANN", "ANN@EXAMPLE.ORG"}));
}

TEST_F(FormatApplyTest, ACheckMarkChangedWhileTheAnswerIsAwaitedIsKept)
{
    showRow();
    auto apply = startApply();
    // The edit falls between request and answer. The marks must therefore be read when the answer
    // arrives; a copy made at the start of the apply would give true for the third row.
    preview().updatePreviewItem(state().previewItems.at(2).id, std::nullopt, false);
    coordinator().succeed(lastCall(), {item("Name", "a"), item("Email", "b"), item("Phone", "c")});
    finished(apply);
    EXPECT_EQ(checkMarks(), (QList<bool>{true, true, false}));
}

TEST_F(FormatApplyTest, EditingARow)
{
    showRow();
    const QUuid email = state().previewItems.at(1).id;
    struct Case {
        const char* name;
        QUuid id;
        std::optional<QString> value;
        std::optional<bool> isEnabled;
        int updates;
        QString shownValue;
        bool shownMark;
    };
    // The cases build on each other and their order matters: the second keeps the value of the
    // first, and the last two still expect the mark set to false by the second. A typed value
    // keeps its line breaks, unlike an answer, which is brought to one line.
    const std::vector<Case> cases = {
        {"a value, kept as given", email, QStringLiteral("  two\nlines "), std::nullopt, 1, "  two\nlines ", true},
        {"a check mark", email, std::nullopt, false, 1, "  two\nlines ", false},
        {"neither still publishes", email, std::nullopt, std::nullopt, 1, "  two\nlines ", false},
        {"a row not on display", QUuid::createUuid(), QStringLiteral("x"), true, 0, "  two\nlines ", false},
    };
    for (const Case& testCase : cases) {
        published.clear();
        preview().updatePreviewItem(testCase.id, testCase.value, testCase.isEnabled);
        EXPECT_EQ(published.size(), testCase.updates) << testCase.name;
        EXPECT_EQ(state().previewItems.at(1).value, testCase.shownValue) << testCase.name;
        EXPECT_EQ(state().previewItems.at(1).isEnabled, testCase.shownMark) << testCase.name;
    }
}
