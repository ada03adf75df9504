/*
 * Checks the popup's state when fresh, after reset and after close. The last two start from
 * busyState, whose fields are all set, so a field left uncleared shows up; expectPreviewCleared
 * holds the checks on the preview fields that the tests share. Closing empties the lists but keeps
 * mode and position, so it is reset that must return the position to zero.
 */
#include "panel/session/CandidatePopupState.h"

#include <gtest/gtest.h>

namespace {

// A state with every field away from its initial value.
CandidatePopupState busyState()
{
    // A field added to the state needs a value here as well, or a reset that forgets it would go
    // unnoticed.
    CandidatePopupState state;
    state.isOpen = true;
    state.mode = PopupMode::smartFillPreview;
    state.query = QStringLiteral("abc");
    // Only has to differ from zero; it lies beyond the two items below, and nothing here looks the
    // row up.
    state.selectedIndex = 3;
    state.visibleStartIndex = 2;
    state.isCandidateListExpanded = true;
    state.items = {CandidateItem::queue("one", 0), CandidateItem::queue("two", 1)};
    state.smartFillMode = SmartFillMode::row;
    state.previewItems = {PreviewItem{QUuid::createUuid(), "Name", "Ada", true, std::nullopt, 0, 0}};
    state.commonFormatInstruction = QStringLiteral("upper case");
    state.formatInstructions = {{"Name", "first name only"}};
    state.isPreviewLoading = true;
    state.previewLoadingIndex = 0;
    state.previewFinishedIndexes = {0};
    return state;
}

void expectPreviewCleared(const CandidatePopupState& state)
{
    EXPECT_FALSE(state.smartFillMode);
    EXPECT_TRUE(state.previewItems.isEmpty());
    EXPECT_TRUE(state.commonFormatInstruction.isEmpty());
    EXPECT_TRUE(state.formatInstructions.isEmpty());
    EXPECT_FALSE(state.isPreviewLoading);
    // Asks whether there is an index at all: 0, as busyState sets it, is a real row.
    EXPECT_FALSE(state.previewLoadingIndex);
    EXPECT_TRUE(state.previewFinishedIndexes.isEmpty());
}

} // namespace

TEST(CandidatePopupState, StartsClosedInQueueMode)
{
    const CandidatePopupState state;
    EXPECT_FALSE(state.isOpen);
    EXPECT_EQ(state.mode, PopupMode::queue);
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_EQ(state.selectedIndex, 0);
    EXPECT_EQ(state.visibleStartIndex, 0);
    EXPECT_FALSE(state.isCandidateListExpanded);
    EXPECT_TRUE(state.items.isEmpty());
    expectPreviewCleared(state);
}

TEST(CandidatePopupState, ResetOpensOnTheNewListWithEverythingElseInitial)
{
    CandidatePopupState state = busyState();
    state.reset(PopupMode::smartSource, {CandidateItem::queue("only", 7)});
    EXPECT_TRUE(state.isOpen);
    EXPECT_EQ(state.mode, PopupMode::smartSource);
    // Stops the test here if the list is empty, before items[0] is read.
    ASSERT_EQ(state.items.size(), 1);
    // The entry keeps the source index it was given, 7, though it is the first row of the list.
    EXPECT_EQ(std::get<CandidateItem::QueueEntry>(state.items[0].content).sourceIndex, 7);
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_EQ(state.selectedIndex, 0);
    EXPECT_EQ(state.visibleStartIndex, 0);
    EXPECT_FALSE(state.isCandidateListExpanded);
    expectPreviewCleared(state);
}

TEST(CandidatePopupState, CloseKeepsModeAndPositionForTheNextReset)
{
    CandidatePopupState state = busyState();
    state.close();
    EXPECT_FALSE(state.isOpen);
    EXPECT_TRUE(state.items.isEmpty());
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_FALSE(state.isCandidateListExpanded);
    expectPreviewCleared(state);
    // These three still hold the values from busyState.
    EXPECT_EQ(state.mode, PopupMode::smartFillPreview);
    EXPECT_EQ(state.selectedIndex, 3);
    EXPECT_EQ(state.visibleStartIndex, 2);
}
