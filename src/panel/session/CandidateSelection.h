#pragma once

#include "panel/session/CandidatePopupState.h"

#include <optional>

// How the selection and the visible window of rows move in the paste panel's list. Each operation
// changes the state in place and answers whether anything changed, so the caller publishes only then.
namespace CandidateSelection {

inline constexpr int collapsedRowLimit = 4;
inline constexpr int expandedRowLimit = 9;

// The number of rows the list shows: nine when expanded, else four.
int rowLimit(bool isExpanded);

// One step up or down, wrapping at both ends; reaching row 4 or later expands the list, nothing
// collapses it.
bool moveSelection(CandidatePopupState& state, bool up);
// `steps` rows down or up without wrapping; stops at the first and the last row.
bool scrollSelection(CandidatePopupState& state, bool down, int steps);
// Selects the row at `index`; an index outside the rows changes nothing.
bool selectCandidate(CandidatePopupState& state, int index);
// Takes freshly built rows. Without an index to keep the first row is selected and the list collapses;
// with one, the selection stays there (or on the new last row) and the list is expanded when it lies
// below the first four rows.
void takeRows(CandidatePopupState& state, QList<CandidateItem> rows, std::optional<int> preserveIndex);
// Moves the visible window so it holds the selected row and never runs past the last row.
void updateVisibleRange(CandidatePopupState& state);

} // namespace CandidateSelection
