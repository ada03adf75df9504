/*
 * Checks the text a paste delivers, for the whole queue or for a single candidate.
 */
#include "panel/session/CandidatePaste.h"

#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

TEST(CandidatePaste, TheWholeQueueGoesOldestFirstWithoutATrailingSeparator)
{
    EXPECT_EQ(CandidatePaste::wholeQueue({"C", "B", "A"}, '\n'), "A\nB\nC");
    EXPECT_EQ(CandidatePaste::wholeQueue({"C", "B", "A"}, '\t'), "A\tB\tC");
    // The separator goes only between entries; a line break inside one is kept.
    EXPECT_EQ(CandidatePaste::wholeQueue({"two\nlines"}, '\t'), "two\nlines");
    EXPECT_EQ(CandidatePaste::wholeQueue({}, '\n'), "");
}

TEST(CandidatePaste, EntriesAndSnippetsPasteTheirTextSourcesNothing)
{
    EXPECT_EQ(CandidatePaste::text(CandidateItem::queue("entry", 3)), "entry");
    EXPECT_EQ(CandidatePaste::text(CandidateItem::snippet({"sig", "Best regards"})), "Best regards");
    // No value at all, which a caller can tell from an entry with empty text.
    EXPECT_EQ(CandidatePaste::text(CandidateItem::smartSource(panelfixtures::source("Invoice"))), std::nullopt);
}
