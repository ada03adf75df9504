#pragma once

// Tests set up a panel state without the steps that lead there: a preview on display, a selection
// beyond the rows. Nothing is published; the next operation publishes what it finds.

#include "panel/session/CandidateSessionController.h"

class CandidateSessionProbe {
public:
    explicit CandidateSessionProbe(CandidateSessionController& controller)
        : controller_(controller)
    {
    }

    CandidatePopupState& state() const { return controller_.state_; }

private:
    CandidateSessionController& controller_;
};
