/*
 * Accepts state updates and requests to stop without acting on them.
 */
#include "panel/CandidateWindow.h"

void CandidateWindow::update(const CandidatePopupState&) {}

void CandidateWindow::stopAutoFill(bool) {}
