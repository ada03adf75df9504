/*
 * Checks how the rows of a preview take over new content while the user's choices survive. One
 * merge fills a single shown row and keeps its id, another carries the check marks of the shown
 * rows over to a fresh list, and the third brings label and value down to one line. The tests
 * build the rows by hand, so no session, clock or coordinator takes part.
 */
#include "panel/session/PreviewRowMerge.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

PreviewItem row(const QString& label, const QString& value, bool isEnabled)
{
    // Each call makes a new id, so a test can tell whose id survived a merge even where the texts
    // are equal.
    return PreviewItem{QUuid::createUuid(), label, value, isEnabled, {}, {}, {}};
}

QList<bool> checkMarks(const QList<PreviewItem>& rows)
{
    QList<bool> marks;
    for (const PreviewItem& item : rows)
        marks.append(item.isEnabled);
    return marks;
}

} // namespace

TEST(PreviewRowMerge, ARevealedRowKeepsItsPlaceAndTheMarkOfARowTheUserTypedInto)
{
    PreviewItem extracted = row("Email", "ann@example.org", true);
    extracted.sourceID = QUuid::createUuid();
    extracted.rowOffset = 2;
    extracted.columnOffset = 1;
    struct Case {
        const char* name;
        PreviewItem shown;
        bool isEnabled;
    };
    // Blank decides, not empty: " \n" still counts as a placeholder and takes the answer's true,
    // while "typed" keeps its own false.
    const std::vector<Case> cases = {
        {"a placeholder takes the answer's mark", row("email", "", true), true},
        {"an unchecked placeholder too", row("email", " \n", false), true},
        {"a row the user typed into keeps its mark", row("email", "typed", false), false},
    };
    for (const Case& testCase : cases) {
        const PreviewItem revealed = PreviewRowMerge::revealed(testCase.shown, extracted);
        EXPECT_EQ(revealed.id, testCase.shown.id) << testCase.name;
        EXPECT_EQ(revealed.label, "Email") << testCase.name;
        EXPECT_EQ(revealed.value, "ann@example.org") << testCase.name;
        EXPECT_EQ(revealed.sourceID, extracted.sourceID) << testCase.name;
        EXPECT_EQ(revealed.rowOffset, 2) << testCase.name;
        EXPECT_EQ(revealed.columnOffset, 1) << testCase.name;
        EXPECT_EQ(revealed.isEnabled, testCase.isEnabled) << testCase.name;
    }
}

TEST(PreviewRowMerge, NewRowsKeepTheCheckMarksByPositionThenByLabel)
{
    // Email stands here twice with opposite marks, false then true, so a lookup by label shows
    // which of the two it used.
    const QList<PreviewItem> shown = {row("Name", "a", true), row("Email", "b", false), row("Phone", "c", true),
                                      row("Email", "d", true)};
    struct Case {
        const char* name;
        QList<PreviewItem> fresh;
        QList<bool> marks;
    };
    // In the second case positions 0 to 3 give true, false, true, true. Position 4 has no old row,
    // so Email takes true from the last old Email; Phone takes true the same way, and the two Fax
    // rows keep their own false and true.
    const std::vector<Case> cases = {
        {"same rows: the marks by position, whatever the answer says",
         {row("Name", "1", false), row("Email", "2", true), row("Phone", "3", true), row("Email", "4", true)},
         {true, false, true, true}},
        {"extra rows: the last old row of the label, else the answer's",
         {row("Name", "1", true), row("Email", "2", true), row("Phone", "3", true), row("Email", "4", true),
          row("Email", "5", false), row("Phone", "6", false), row("Fax", "7", false), row("Fax", "8", true)},
         {true, false, true, true, true, true, false, true}},
        {"fewer rows", {row("Zip", "1", true)}, {true}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(checkMarks(PreviewRowMerge::keepingCheckMarks(shown, testCase.fresh)), testCase.marks)
            << testCase.name;
}

TEST(PreviewRowMerge, SingleLinedItemsHaveOneLineLabelsAndValues)
{
    const PreviewItem item = PreviewRowMerge::singleLined(row(" Full\nname ", "  Ann \n\t Lee  ", true));
    EXPECT_EQ(item.label, "Full name");
    EXPECT_EQ(item.value, "Ann Lee");
}
