#pragma once

// Stand-in until the panel models are built: the fields the application core reads.
struct CandidatePopupState {
    bool isOpen = false;
    int selectedIndex = 0;

    bool operator==(const CandidatePopupState&) const = default;
};
