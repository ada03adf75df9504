#pragma once

#include "panel/CandidatePopupState.h"

// Stand-in until the paste panel window is built.
class CandidateWindow {
public:
    void update(const CandidatePopupState& state);
    void stopAutoFill(bool showFeedback);
};
