#pragma once

#include "panel/session/CandidateItem.h"

#include <QString>

// The one-line text of a row of the paste panel's list.
struct DisplayFormatter {
    // A queue entry's text, a snippet's trigger, three spaces and its text, or a Smart Source's title;
    // texts are shortened to 20 characters and "…", with line breaks as spaces (the trigger is shown
    // as it is).
    static QString popupDisplay(const CandidateItem& item);
};
