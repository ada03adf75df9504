/*
 * Checks how the selection, the expanded flag and the first visible row move together in a popup
 * list. Each table row builds a state with listOf, runs one operation on it and compares the
 * result with an Outcome. The expected numbers come from a window of four rows while collapsed and
 * nine when expanded, which shifts just far enough to hold the selected row. Arrow and scroll
 * steps may expand the list, a direct selection leaves it as it is, and new rows set it afresh.
 */
#include "panel/session/CandidateSelection.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a list just opened: first row selected, collapsed, window at the top.
CandidatePopupState listOf(int count, int selected = 0, bool expanded = false, int visibleStart = 0)
{
    CandidatePopupState state;
    state.isOpen = true;
    for (int i = 0; i < count; ++i)
        state.items.append(CandidateItem::queue(QStringLiteral("entry %1").arg(i), i));
    state.selectedIndex = selected;
    state.isCandidateListExpanded = expanded;
    state.visibleStartIndex = visibleStart;
    return state;
}

// What an operation should leave behind; changed is its return value, which tells whether anything
// moved.
struct Outcome {
    bool changed;
    int selected;
    bool expanded;
    int visibleStart;
};

void expectOutcome(const CandidatePopupState& state, bool changed, const Outcome& expected, int line)
{
    SCOPED_TRACE(line);
    EXPECT_EQ(changed, expected.changed);
    EXPECT_EQ(state.selectedIndex, expected.selected);
    EXPECT_EQ(state.isCandidateListExpanded, expected.expanded);
    EXPECT_EQ(state.visibleStartIndex, expected.visibleStart);
}

} // namespace

// Row 4 is the first that does not fit the collapsed four, so reaching it expands the list. With
// twelve rows and nine visible, a step to row 9 moves the window to 9 - 9 + 1 = 1.
TEST(CandidateSelection, ArrowStepsWrapAndExpandButNeverCollapse)
{
    struct Case {
        int line;
        CandidatePopupState state;
        bool up;
        Outcome expected;
    };
    const Case cases[] = {
        {__LINE__, listOf(0), false, {false, 0, false, 0}},
        {__LINE__, listOf(7, 6, true, 0), false, {true, 0, true, 0}},  // last row wraps to the first
        {__LINE__, listOf(7, 0), true, {true, 6, true, 0}},            // first wraps to the last
        {__LINE__, listOf(7, 3), false, {true, 4, true, 0}},           // row 4 expands the list
        {__LINE__, listOf(7, 4, true, 0), true, {true, 3, true, 0}},   // going back up keeps it expanded
        {__LINE__, listOf(12, 8, true, 0), false, {true, 9, true, 1}}, // the window follows the selection
        {__LINE__, listOf(12, 1, true, 1), true, {true, 0, true, 0}},
    };
    // Taken by value, because the operation changes the state and the table is const.
    for (Case c : cases) {
        const bool changed = CandidateSelection::moveSelection(c.state, c.up);
        expectOutcome(c.state, changed, c.expected, c.line);
    }
}

// Unlike arrow steps, scrolling does not wrap: from row 2 of five, ten steps down would be 12 and
// is cut to 4. Zero or negative steps are ignored, and the direction comes from the flag alone.
TEST(CandidateSelection, ScrollStepsStopAtBothEnds)
{
    struct Case {
        int line;
        CandidatePopupState state;
        bool down;
        int steps;
        Outcome expected;
    };
    const Case cases[] = {
        {__LINE__, listOf(5, 1), false, 3, {true, 0, false, 0}},  // past the top: the first row
        {__LINE__, listOf(5, 0), false, 3, {false, 0, false, 0}}, // already there: nothing
        {__LINE__, listOf(5, 1), true, 0, {false, 1, false, 0}},  // no steps
        {__LINE__, listOf(5, 1), true, -2, {false, 1, false, 0}},
        {__LINE__, listOf(0), true, 1, {false, 0, false, 0}},
        {__LINE__, listOf(5, 2), true, 10, {true, 4, true, 0}},   // cut to the last row, expanded
        {__LINE__, listOf(5, 4, true), true, 1, {false, 4, true, 0}},
        {__LINE__, listOf(12, 3), true, 2, {true, 5, true, 0}},
    };
    for (Case c : cases) {
        const bool changed = CandidateSelection::scrollSelection(c.state, c.down, c.steps);
        expectOutcome(c.state, changed, c.expected, c.line);
    }
}

// A collapsed list stays collapsed even for a row past the fourth: selecting 5 puts the window at
// 5 - 4 + 1 = 2. An index outside the list is refused rather than cut to the nearest row.
TEST(CandidateSelection, SelectingKeepsTheExpansionAndMovesTheWindow)
{
    struct Case {
        int line;
        CandidatePopupState state;
        int index;
        Outcome expected;
    };
    const Case cases[] = {
        {__LINE__, listOf(10), 5, {true, 5, false, 2}},               // rows 2 to 5 shown
        {__LINE__, listOf(10, 0, true), 9, {true, 9, true, 1}},
        {__LINE__, listOf(3, 0, true), 2, {true, 2, true, 0}},        // fewer rows than the window
        {__LINE__, listOf(10, 7, false, 4), 1, {true, 1, false, 1}},  // above the window: it moves up
        {__LINE__, listOf(2), 2, {false, 0, false, 0}},               // digit 3 with two rows
        {__LINE__, listOf(2), -1, {false, 0, false, 0}},
    };
    for (Case c : cases) {
        const bool changed = CandidateSelection::selectCandidate(c.state, c.index);
        expectOutcome(c.state, changed, c.expected, c.line);
    }
}

// The kept index is cut to the new last row, so 6 with three rows becomes 2, and without one the
// selection returns to 0. The expansion then depends on the resulting index and not on the old
// flag: 6 expands a collapsed list, 2 and 3 collapse an expanded one.
TEST(CandidateSelection, NewRowsKeepTheIndexOrStartOver)
{
    struct Case {
        int line;
        CandidatePopupState state;
        int newCount;
        std::optional<int> preserve;
        Outcome expected;
    };
    const Case cases[] = {
        {__LINE__, listOf(5, 4, true, 1), 3, 6, {true, 2, false, 0}},  // kept index cut to the new last row
        {__LINE__, listOf(5, 4, true, 1), 4, 4, {true, 3, false, 0}},  // the last of five deleted
        {__LINE__, listOf(9, 6, false, 3), 9, 6, {true, 6, true, 0}},
        {__LINE__, listOf(9, 6, true, 3), 9, std::nullopt, {true, 0, false, 0}},
        {__LINE__, listOf(1), 0, 0, {true, 0, false, 0}},
    };
    for (Case c : cases) {
        QList<CandidateItem> rows;
        for (int i = 0; i < c.newCount; ++i)
            rows.append(CandidateItem::queue(QString::number(i), i));
        CandidateSelection::takeRows(c.state, rows, c.preserve);
        EXPECT_EQ(c.state.items.size(), c.newCount);
        // true is passed by hand to match the table; for new rows only the other three values are
        // really compared.
        expectOutcome(c.state, true, c.expected, c.line);
    }
}
