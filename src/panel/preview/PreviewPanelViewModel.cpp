/*
 * Copies the popup state into plain rows for display. Each update rebuilds the rows from scratch,
 * and a state in another mode empties the model instead.
 */
#include "panel/preview/PreviewPanelViewModel.h"

void PreviewPanelViewModel::update(const CandidatePopupState& state)
{
    isVisible = state.mode == PopupMode::smartFillPreview;
    if (!isVisible) {
        reset();
        return;
    }
    mode = state.smartFillMode;
    items = state.previewItems;
    commonFormatInstruction = state.commonFormatInstruction;
    formatInstructions = state.formatInstructions;
    isLoading = state.isPreviewLoading;
    finishedCount = int(state.previewFinishedIndexes.size());

    QList<Row> made;
    for (int index = 0; index < items.size(); ++index) {
        const PreviewItem& item = items.at(index);
        // Finished and loading are tracked by position in the item list, not by item id.
        const bool isFinished = state.previewFinishedIndexes.contains(index);
        Row row;
        row.id = item.id;
        row.label = item.label;
        row.value = item.value;
        row.isEnabled = item.isEnabled;
        // Finished wins over loading: if index 2 is in both, its row shows the value without a
        // spinner.
        row.isLoading = state.previewLoadingIndex == index && !isFinished;
        // White space counts as a value here.
        row.isPending = item.value.isEmpty() && item.isEnabled && !row.isLoading && !isFinished;
        row.shouldAnimateValue = isFinished;
        made.append(row);
    }
    rows = made;
}

void PreviewPanelViewModel::reset()
{
    rows.clear();
    items.clear();
    mode.reset();
    commonFormatInstruction.clear();
    formatInstructions.clear();
    isVisible = false;
    isLoading = false;
    finishedCount = 0;
}

QList<QUuid> PreviewPanelViewModel::rowIDs() const
{
    QList<QUuid> ids;
    for (const Row& row : rows)
        ids.append(row.id);
    return ids;
}

bool PreviewPanelViewModel::showsFillNext() const
{
    // An unset mode equals neither value, so a reset model gives false.
    return mode == SmartFillMode::column || mode == SmartFillMode::row;
}
