/*
 * Checks how the popup's rows are chosen and found again. The stores decide the opening mode, mode
 * and search text decide the rows, and a listed queue entry is later traced to its present place
 * in a queue that may have moved. The tests compare rows as short strings from describe: "q:" with
 * text and source index, "s:" with a snippet's trigger, "src:" with a source's name.
 */
#include "panel/session/CandidateRows.h"

#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using panelfixtures::describe;
using panelfixtures::source;

// Smart Source opens only when it has rows and both the queue and the snippets are empty.
TEST(CandidateRows, OpeningModeFollowsWhatTheStoresHold)
{
    struct Case {
        bool queueEmpty, snippetsEmpty, sourcesEmpty;
        PopupMode expected;
    };
    const Case cases[] = {
        {false, true, false, PopupMode::queue},
        {true, false, false, PopupMode::queue}, // snippets only: queue mode with no rows
        {true, true, false, PopupMode::smartSource},
        {true, true, true, PopupMode::queue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CandidateRows::openingMode(c.queueEmpty, c.snippetsEmpty, c.sourcesEmpty), c.expected);
}

TEST(CandidateRows, EachModeListsItsRowsForTheSearchText)
{
    panelfixtures::Stores stores;
    stores.setSnippets({{"sig", "Best regards"}, {"addr", "1 Main Street"}, {"signoff", "Cheers"}});
    // "invoice" stands in a different argument of each source, in varying case, so one search
    // shows which parts are looked at.
    const QList<SmartSource> sources = {source("Invoice March", "total due"), source("notes", "The INVOICE list"),
                                        source("Other", "nothing", "invoice only in the preview")};
    const QStringList queue = {"C", "B", "A"};

    struct Case {
        // The line of the table row, put in the trace so that a failure names its case.
        int line;
        PopupMode mode;
        QString query;
        QStringList expected;
    };
    // The same word can match differently by mode: in queue mode a snippet is found by its trigger
    // alone, in snippet mode also by its content, as "street" finds "1 Main Street" regardless of
    // case.
    const Case cases[] = {
        {__LINE__, PopupMode::queue, "", {"q:C@0", "q:B@1", "q:A@2"}},
        {__LINE__, PopupMode::queue, "sig", {"s:sig", "s:signoff"}}, // snippets by trigger, never entries
        {__LINE__, PopupMode::queue, "Best", {}},                     // triggers only
        {__LINE__, PopupMode::queue, "   ", {}},                      // blanks find nothing
        {__LINE__, PopupMode::snippet, "", {"s:sig", "s:addr", "s:signoff"}},
        {__LINE__, PopupMode::snippet, "street", {"s:addr"}},
        {__LINE__, PopupMode::smartSource, "", {"src:Invoice March", "src:notes", "src:Other"}},
        {__LINE__, PopupMode::smartSource, "Invoice", {"src:Invoice March", "src:notes"}}, // not the preview
        {__LINE__, PopupMode::smartFillPreview, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(describe(CandidateRows::rows(c.mode, c.query, queue, *stores.snippets, sources)), c.expected);
    }
}

// The text must match exactly one of the present entries, and among equal texts the one nearest
// the old index is taken. In {"x", "B", "y", "B"} with index 2 both are one step away and 3 wins,
// which fits a queue where new entries go in front and push the others back.
TEST(CandidateRows, AListedQueueEntryIsFoundByItsTextAfterTheQueueMoved)
{
    struct Case {
        int line;
        QStringList queue;
        QString text;
        // Where the entry stood when it was listed: a hint for choosing between twins, not a place
        // to trust.
        int sourceIndex;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {__LINE__, {"C", "B", "A"}, "B", 1, 1},                 // unchanged
        {__LINE__, {"N", "C", "B", "A"}, "B", 1, 2},            // a capture put N first
        {__LINE__, {"N", "M", "C", "B"}, "B", 1, 3},            // two captures, the oldest trimmed
        {__LINE__, {"N", "C", "B"}, "A", 2, std::nullopt},      // the entry itself was trimmed
        {__LINE__, {"B", "x", "B", "y"}, "B", 2, 2},            // a twin elsewhere: its own place wins
        {__LINE__, {"x", "B", "y", "B"}, "B", 2, 3},            // equally near: the later position
        {__LINE__, {}, "B", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CandidateRows::currentQueueIndex(c.queue, {c.text, c.sourceIndex}), c.expected);
    }
}
