/*
 * Checks how a popup state becomes the rows and flags the preview panel shows. Each test builds a
 * state, passes it to update and reads the model's fields. The loading index and the set of
 * finished rows decide each row's look, and the popup mode decides whether the model holds
 * anything at all. Callbacks belong to the model's owner and survive a reset.
 */
#include "panel/preview/PreviewPanelViewModel.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

PreviewItem item(const QString& value, bool isEnabled)
{
    return PreviewItem{QUuid::createUuid(), QStringLiteral("Field"), value, isEnabled, {}, {}, {}};
}

// The preview counts as loading even when no index is given, so a test can tell the flag for the
// whole preview from the flags of single rows.
CandidatePopupState preview(QList<PreviewItem> items, std::optional<int> loadingIndex, QSet<int> finished)
{
    CandidatePopupState state;
    state.isOpen = true;
    state.mode = PopupMode::smartFillPreview;
    state.smartFillMode = SmartFillMode::row;
    state.previewItems = std::move(items);
    state.isPreviewLoading = true;
    state.previewLoadingIndex = loadingIndex;
    state.previewFinishedIndexes = std::move(finished);
    state.commonFormatInstruction = "upper case";
    state.formatInstructions = {{"Field", "short"}};
    return state;
}

} // namespace

TEST(PreviewPanelViewModel, RowFlagsFollowTheLoadingIndexAndTheFinishedRows)
{
    struct Case {
        const char* name;
        PreviewItem item;
        std::optional<int> loadingIndex;
        bool finished;
        bool isLoading;
        bool isPending;
        bool animates;
    };
    // Finished beats the loading index: such a row neither loads nor waits, and it animates even
    // with an empty value. An unfinished row waits only if it is enabled, has an empty value and
    // is not the one being extracted. Index 3 lies outside the one-row list and stands for work on
    // some other row.
    const std::vector<Case> cases = {
        {"the row being extracted", item("", true), 0, false, true, false, false},
        {"a row waiting for its turn", item("", true), 3, false, false, true, false},
        {"a disabled empty row does not wait", item("", false), 3, false, false, false, false},
        {"white space counts as a value", item("  ", true), 3, false, false, false, false},
        {"a loading index on a finished row", item("", true), 0, true, false, false, true},
        {"a revealed row animates its value", item("Ann", true), std::nullopt, true, false, false, true},
    };
    for (const Case& testCase : cases) {
        PreviewPanelViewModel model;
        model.update(preview({testCase.item}, testCase.loadingIndex, testCase.finished ? QSet<int>{0} : QSet<int>{}));
        ASSERT_EQ(model.rows.size(), 1) << testCase.name;
        const PreviewPanelViewModel::Row& row = model.rows.first();
        EXPECT_EQ(row.id, testCase.item.id) << testCase.name;
        EXPECT_EQ(row.value, testCase.item.value) << testCase.name;
        EXPECT_EQ(row.isEnabled, testCase.item.isEnabled) << testCase.name;
        EXPECT_EQ(row.isLoading, testCase.isLoading) << testCase.name;
        EXPECT_EQ(row.isPending, testCase.isPending) << testCase.name;
        EXPECT_EQ(row.shouldAnimateValue, testCase.animates) << testCase.name;
    }
}

TEST(PreviewPanelViewModel, CopiesThePreviewAndResetsOutsideIt)
{
    PreviewPanelViewModel model;
    bool reported = false;
    model.onEnabledChanged = [&](const QUuid&, bool) { reported = true; };
    const QList<PreviewItem> items = {item("a", true), item("", true), item("c", false)};
    model.update(preview(items, 1, {0, 2}));
    EXPECT_TRUE(model.isVisible);
    EXPECT_TRUE(model.isLoading);
    // Counts the finished indexes 0 and 2, although the item at index 2 is disabled.
    EXPECT_EQ(model.finishedCount, 2);
    EXPECT_EQ(model.items, items);
    EXPECT_EQ(model.mode, SmartFillMode::row);
    EXPECT_EQ(model.commonFormatInstruction, "upper case");
    EXPECT_EQ(model.formatInstructions, (QMap<QString, QString>{{"Field", "short"}}));
    EXPECT_EQ(model.rowIDs(), (QList<QUuid>{items.at(0).id, items.at(1).id, items.at(2).id}));
    EXPECT_TRUE(model.showsFillNext());

    CandidatePopupState list = preview(items, 1, {});
    // Only the mode differs from a valid preview: the state still carries three items and the
    // loading flag. The model empties all the same, so leftover data does not show outside the
    // preview.
    list.mode = PopupMode::smartSource;
    model.update(list);
    EXPECT_FALSE(model.isVisible);
    EXPECT_TRUE(model.rows.isEmpty());
    EXPECT_TRUE(model.items.isEmpty());
    EXPECT_EQ(model.mode, std::nullopt);
    EXPECT_TRUE(model.formatInstructions.isEmpty());
    EXPECT_FALSE(model.isLoading);
    // Asserted before the call, because invoking an empty std::function would throw.
    ASSERT_TRUE(model.onEnabledChanged) << "the callbacks stay";
    model.onEnabledChanged({}, true);
    EXPECT_TRUE(reported);
}

TEST(PreviewPanelViewModel, FillAndNextIsOfferedForColumnsAndRows)
{
    for (const auto& [mode, shows] : std::vector<std::pair<std::optional<SmartFillMode>, bool>>{
             {SmartFillMode::cell, false}, {SmartFillMode::column, true}, {SmartFillMode::row, true}, {std::nullopt, false}}) {
        PreviewPanelViewModel model;
        // The item list is empty, so the offer depends on the fill mode and not on there being
        // rows. Without a mode it is not made.
        CandidatePopupState state = preview({}, std::nullopt, {});
        state.smartFillMode = mode;
        model.update(state);
        EXPECT_EQ(model.showsFillNext(), shows);
    }
}
