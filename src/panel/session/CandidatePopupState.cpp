/*
 * Brings the panel's state to a known point when it opens on a list and when it closes. Both paths
 * end in clearPreview, so no preview data carries over into the next list.
 */
#include "panel/session/CandidatePopupState.h"

void CandidatePopupState::reset(PopupMode newMode, QList<CandidateItem> newItems)
{
    isOpen = true;
    mode = newMode;
    items = std::move(newItems);
    query.clear();
    selectedIndex = 0;
    visibleStartIndex = 0;
    isCandidateListExpanded = false;
    clearPreview();
}

void CandidatePopupState::close()
{
    isOpen = false;
    items.clear();
    query.clear();
    isCandidateListExpanded = false;
    clearPreview();
}

void CandidatePopupState::clearPreview()
{
    smartFillMode.reset();
    previewItems.clear();
    commonFormatInstruction.clear();
    formatInstructions.clear();
    isPreviewLoading = false;
    // The index fields refer to positions in previewItems, so they must be emptied along with it.
    previewLoadingIndex.reset();
    previewFinishedIndexes.clear();
    previewFailures.clear();
}
