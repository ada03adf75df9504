/*
 * Moves the selection through the rows held in the state and slides a window of four or nine rows
 * along with it. Each operation turns down unusable input first, then sets the selected index and,
 * where it applies, the expanded flag, and ends in updateVisibleRange. That order matters, because
 * the window's height comes from the flag and its position from the index.
 */
#include "panel/session/CandidateSelection.h"

#include <algorithm>

namespace CandidateSelection {

namespace {
void expandWhenBelowFirstRows(CandidatePopupState& state)
{
    if (state.selectedIndex >= collapsedRowLimit)
        state.isCandidateListExpanded = true;
}
} // namespace

int rowLimit(bool isExpanded)
{
    return isExpanded ? expandedRowLimit : collapsedRowLimit;
}

bool moveSelection(CandidatePopupState& state, bool up)
{
    const int count = int(state.items.size());
    if (count == 0)
        return false;
    // Adding count first keeps the left side of % from going negative: with 5 rows, up from 0
    // gives (0 + 4) % 5 = 4.
    state.selectedIndex = up ? (state.selectedIndex + count - 1) % count : (state.selectedIndex + 1) % count;
    expandWhenBelowFirstRows(state);
    updateVisibleRange(state);
    return true;
}

bool scrollSelection(CandidatePopupState& state, bool down, int steps)
{
    const int count = int(state.items.size());
    if (count == 0 || steps <= 0)
        return false;
    const int target = down ? state.selectedIndex + steps : state.selectedIndex - steps;
    if (target < 0) {
        if (state.selectedIndex == 0)
            return false;
        state.selectedIndex = 0;
    } else {
        // With 10 rows, 5 steps down from row 8 aim at 13 and land on 9; a second scroll finds
        // nothing to change.
        const int clamped = std::min(target, count - 1);
        if (clamped == state.selectedIndex)
            return false;
        state.selectedIndex = clamped;
        expandWhenBelowFirstRows(state);
    }
    updateVisibleRange(state);
    return true;
}

bool selectCandidate(CandidatePopupState& state, int index)
{
    if (index < 0 || index >= state.items.size())
        return false;
    state.selectedIndex = index;
    // The expanded flag stays as it is here; only the window may shift.
    updateVisibleRange(state);
    return true;
}

void takeRows(CandidatePopupState& state, QList<CandidateItem> rows, std::optional<int> preserveIndex)
{
    state.items = std::move(rows);
    if (preserveIndex) {
        state.selectedIndex = state.items.isEmpty() ? 0 : std::min(*preserveIndex, int(state.items.size()) - 1);
        state.isCandidateListExpanded = state.selectedIndex >= collapsedRowLimit;
    } else {
        state.selectedIndex = 0;
        state.isCandidateListExpanded = false;
    }
    state.visibleStartIndex = 0;
    updateVisibleRange(state);
}

void updateVisibleRange(CandidatePopupState& state)
{
    const int limit = rowLimit(state.isCandidateListExpanded);
    const int count = int(state.items.size());
    if (state.selectedIndex < state.visibleStartIndex)
        state.visibleStartIndex = state.selectedIndex;
    else if (state.selectedIndex >= state.visibleStartIndex + limit)
        state.visibleStartIndex = state.selectedIndex - limit + 1;
    // The window can grow while it sits low: with 10 rows, a start of 6 fits four rows but is
    // pulled back to 1 for nine.
    state.visibleStartIndex = count - limit < 0 ? 0 : std::min(state.visibleStartIndex, count - limit);
}

} // namespace CandidateSelection
