#include "panel/CandidateWindow.h"

void CandidateWindow::update(const CandidatePopupState&) {}
