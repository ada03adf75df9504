// The Smart Fill preview's rows and its format rules in the paste panel's window. Until they are built,
// the preview shows its card, buttons and an empty place for the rows (previewStackView).
#include "panel/CandidateWindow.h"

void CandidateWindow::didClickFormat() {}

void CandidateWindow::rebuildPreviewRows(const CandidatePopupState&) {}

bool CandidateWindow::handlePreviewRowMouseDown(QMouseEvent*)
{
    return false;
}
