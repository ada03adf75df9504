/*
 * Runs the session controller against real store objects and a fake preview coordinator, and
 * records each state it publishes. Calls go in through the controller's operations; results are
 * read from its state, from the stores and from the number of publications, as a call that changes
 * nothing must stay silent. Where a starting point is awkward to reach, CandidateSessionProbe
 * writes into the state directly, which publishes nothing. The deletion tests turn on a queue that
 * may change while its rows are listed.
 */
#include "panel/session/CandidateSessionController.h"

#include "stores/AppSettings.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSessionProbe.h"
#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using panelfixtures::describe;
using panelfixtures::source;

namespace {

class CandidateSessionControllerTest : public ::testing::Test {
protected:
    CandidateSessionControllerTest()
    {
        // append stores a copy, so each entry keeps the state as it was when published.
        QObject::connect(&controller, &CandidateSessionController::updated,
                         [this](const CandidatePopupState& state) { published.append(state); });
    }

    void openQueue(const QStringList& newestFirst)
    {
        stores.setQueue(newestFirst);
        controller.open(PopupMode::queue, CandidateRows::queueRows(stores.history->items()));
        // Opening publishes as well; clearing here lets the tests count only what they do
        // themselves.
        published.clear();
    }
    QStringList rows() const { return describe(controller.state().items); }

    // Must stay above controller, which is built from references to these stores, as members are
    // initialised in the order they are declared.
    panelfixtures::Stores stores;
    CandidateSessionController controller{*stores.history, *stores.snippets, *stores.sources, stores.smartFill()};
    QList<CandidatePopupState> published;
};

} // namespace

TEST_F(CandidateSessionControllerTest, OpenStartsAFreshStateAndForgetsThePreviewInFlight)
{
    // A row preview whose second value arrived before the first: it waits for its turn.
    const SmartSource invoice = source("Invoice");
    stores.sources->sources = {invoice};
    controller.open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
    GoogleSheetsContext context;
    // The request below is for a whole row, and the two headers give it two values: "Name" at
    // index 0 and "Email" at index 1.
    context.activeCell = "B2";
    context.fieldName = "Name";
    context.neighboringHeaders = {"Name", "Email"};
    stores.contexts.update(context);
    controller.preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    // Index 1 answers while index 0 is still open, so the value is held as pending instead of
    // being shown.
    stores.coordinator.succeed(1, {panelfixtures::FakePreviewCoordinator::item("Email", "ann@example.org")});
    ASSERT_EQ(controller.preview().pendingPreviewItemsByIndex().size(), 1);
    // Leaves a search text and a selection behind, so that open has something to clear.
    CandidateSessionProbe(controller).state().query = "old";
    CandidateSessionProbe(controller).state().selectedIndex = 5;
    published.clear();

    controller.open(PopupMode::queue, {CandidateItem::queue("a", 0)});

    ASSERT_EQ(published.size(), 1);
    const CandidatePopupState& state = published.first();
    EXPECT_TRUE(state.isOpen);
    EXPECT_EQ(state.mode, PopupMode::queue);
    EXPECT_EQ(state.query, "");
    EXPECT_EQ(state.selectedIndex, 0);
    EXPECT_TRUE(state.previewItems.isEmpty());
    EXPECT_FALSE(controller.preview().currentSmartFillRequest());
    EXPECT_TRUE(controller.preview().pendingPreviewItemsByIndex().isEmpty());
    EXPECT_FALSE(controller.preview().isFlushingPendingPreviewItems());

    // A value extracted later for the forgotten request is not shown.
    stores.coordinator.succeed(0, {panelfixtures::FakePreviewCoordinator::item("Name", "Ann")});
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(controller.state().previewItems.isEmpty());
}

TEST_F(CandidateSessionControllerTest, CloseKeepsModeAndSelectionAndPublishesOnce)
{
    openQueue({"C", "B", "A"});
    // false means down, so the selection goes from 0 to 1; this is the first of the two
    // publications.
    controller.moveSelection(false);
    controller.close();
    EXPECT_EQ(published.size(), 2);
    EXPECT_FALSE(controller.state().isOpen);
    EXPECT_TRUE(controller.state().items.isEmpty());
    EXPECT_EQ(controller.state().selectedIndex, 1);
    EXPECT_EQ(controller.state().mode, PopupMode::queue);
}

TEST_F(CandidateSessionControllerTest, TabSwitchesModesAndTheSearchTextFollowsTheRules)
{
    stores.setSnippets({{"sig", "Best regards"}});
    stores.sources->sources = {source("Invoice")};
    openQueue({"C", "B", "A"});

    controller.updateSearch("sig");
    EXPECT_EQ(rows(), (QStringList{"s:sig"}));
    // The snippet search would make little sense among sources, and with it emptied all of them
    // are listed.
    controller.switchMode(); // queue -> Smart Source: search emptied
    EXPECT_EQ(controller.state().mode, PopupMode::smartSource);
    EXPECT_EQ(controller.state().query, "");
    EXPECT_EQ(rows(), (QStringList{"src:Invoice"}));
    controller.updateSearch("inv");
    controller.switchMode(); // Smart Source -> queue: search kept, so snippets by trigger
    EXPECT_EQ(controller.state().mode, PopupMode::queue);
    EXPECT_EQ(controller.state().query, "inv");
    // In queue mode a search text lists snippets only, and "inv" is not part of the trigger "sig",
    // so the three queue entries do not appear either.
    EXPECT_TRUE(rows().isEmpty());

    // Puts the state into the preview without running a request.
    CandidateSessionProbe(controller).state().mode = PopupMode::smartFillPreview;
    CandidateSessionProbe(controller).state().previewItems = {PreviewItem{}};
    controller.switchMode(); // the preview -> Smart Source, preview fields untouched
    EXPECT_EQ(controller.state().mode, PopupMode::smartSource);
    EXPECT_EQ(controller.state().previewItems.size(), 1);
    // Two searches and three switches; the writes through the probe do not count.
    EXPECT_EQ(published.size(), 5);
}

TEST_F(CandidateSessionControllerTest, OperationsThatChangeNothingPublishNothing)
{
    openQueue({"B", "A"});
    // In turn: already at the top, an index past the two rows, and no steps at all.
    controller.scrollSelection(false, 3);
    controller.selectCandidate(2);
    controller.scrollSelection(true, 0);
    EXPECT_TRUE(published.isEmpty());
    controller.selectCandidate(1);
    EXPECT_EQ(published.size(), 1);

    // Also clears the publication counted above.
    openQueue({});
    controller.moveSelection(true);
    EXPECT_TRUE(published.isEmpty());
}

// The return value tells whether the list is now empty. Deleting the last of five cuts the
// selection from 4 to 3, while deleting the middle of three leaves it at 1, where the next entry
// has moved up.
TEST_F(CandidateSessionControllerTest, DeletingTakesTheEntryFromItsStoreAndKeepsThePlace)
{
    struct Case {
        int line;
        QStringList queue;
        int selected;
        bool expectedEmpty;
        QStringList expectedQueue;
        int expectedSelection;
    };
    const Case cases[] = {
        {__LINE__, {"A"}, 0, true, {}, 0},
        {__LINE__, {"E", "D", "C", "B", "A"}, 4, false, {"E", "D", "C", "B"}, 3},
        {__LINE__, {"C", "B", "A"}, 1, false, {"C", "A"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The controller is shared by the cases, so each opens anew on its own queue.
        openQueue(c.queue);
        controller.selectCandidate(c.selected);
        EXPECT_EQ(controller.deleteSelectedItem(), c.expectedEmpty);
        EXPECT_EQ(stores.history->items(), c.expectedQueue);
        EXPECT_EQ(controller.state().selectedIndex, c.expectedSelection);
        EXPECT_FALSE(controller.state().isCandidateListExpanded);
    }
}

// "N" pushes "B" from position 1 to 2, and the rows on show are not rebuilt by that. Deleting by
// the listed position would remove "C", so the entry has to be looked up by its text first.
TEST_F(CandidateSessionControllerTest, DeletingAfterTheQueueMovedRemovesTheEntryShown)
{
    openQueue({"C", "B", "A"});
    controller.selectCandidate(1); // "B", listed at position 1
    stores.history->add("N");      // a snip adds to the queue while the panel is open
    ASSERT_EQ(stores.history->items(), (QStringList{"N", "C", "B", "A"}));

    EXPECT_FALSE(controller.deleteSelectedItem());
    EXPECT_EQ(stores.history->items(), (QStringList{"N", "C", "A"}));
    // The rows are built afresh from the queue, the selection stays in place.
    EXPECT_EQ(rows(), (QStringList{"q:N@0", "q:C@1", "q:A@2"}));
    // Position 1 now shows "C": the place is kept, not the neighbour that followed the deleted
    // entry.
    EXPECT_EQ(controller.state().selectedIndex, 1);
}

TEST_F(CandidateSessionControllerTest, DeletingAnEntryTheLimitAlreadyDroppedDeletesNothing)
{
    // Set before the queue is filled, so that the limit is already in force when "N" is added.
    platform::UserDefaults::standard().set(AppSettings::historyLimitKey, 3);
    openQueue({"C", "B", "A"});
    controller.selectCandidate(2); // "A"
    stores.history->add("N");      // the limit of 3 drops "A"
    ASSERT_EQ(stores.history->items(), (QStringList{"N", "C", "B"}));

    // false means that entries are left, not that one was deleted; a caller cannot tell the two
    // apart from this value.
    EXPECT_FALSE(controller.deleteSelectedItem());
    EXPECT_EQ(stores.history->items(), (QStringList{"N", "C", "B"}));
}

TEST_F(CandidateSessionControllerTest, SnippetRowsAndOtherModesDeleteNothing)
{
    stores.setSnippets({{"sig", "Best"}});
    openQueue({"A"});
    // The mode is still queue, but the search has replaced the entries with a snippet row, so the
    // mode alone does not tell what is selected.
    controller.updateSearch("sig");
    published.clear();
    EXPECT_FALSE(controller.deleteSelectedItem());
    EXPECT_EQ(stores.history->items(), (QStringList{"A"}));
    EXPECT_EQ(stores.snippets->snippets.size(), 1);
    EXPECT_TRUE(published.isEmpty());
}

TEST_F(CandidateSessionControllerTest, DeletingSmartSourcesLeavesThePanelToTheCaller)
{
    const SmartSource first = source("one");
    const SmartSource second = source("two");
    stores.sources->sources = {first, second};
    controller.open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
    controller.selectCandidate(1);
    // One source remains, so the answer is false, and the selection is cut from 1 to 0, the only
    // row left.
    EXPECT_FALSE(controller.deleteSelectedItem());
    EXPECT_EQ(rows(), (QStringList{"src:one"}));
    EXPECT_EQ(controller.state().selectedIndex, 0);
    // The last source goes, and true tells the caller that the list is empty.
    EXPECT_TRUE(controller.deleteSelectedItem());
    EXPECT_TRUE(stores.sources->sources.isEmpty());
}
