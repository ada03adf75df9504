#include "panel/CandidateSessionController.h"

void CandidateSessionController::rebuildCandidates(int) {}

void CandidateSessionController::close()
{
    state.isOpen = false;
}
