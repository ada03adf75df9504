// The preview's Fill, Fill & Next and Auto Fill actions of the paste panel's window. Until they are
// built, the buttons are drawn and their actions do nothing.
#include "panel/CandidateWindow.h"

void CandidateWindow::didClickFill()
{
    executeFill(false, false);
}

void CandidateWindow::didClickFillNext()
{
    executeFill(true, false);
}

void CandidateWindow::executeFill(bool, bool) {}

void CandidateWindow::didClickAutoFill() {}

void CandidateWindow::stopAutoFill(bool) {}

void CandidateWindow::handleAutoFillUpdate(const CandidatePopupState&) {}
