/*
 * Closing clears only the open flag, so the selected index survives.
 */
#include "panel/CandidateSessionController.h"

void CandidateSessionController::rebuildCandidates(std::optional<int>) {}

void CandidateSessionController::close()
{
    state.isOpen = false;
}
