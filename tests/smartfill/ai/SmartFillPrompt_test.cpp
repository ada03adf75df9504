/*
 * Pins the text that SmartFillPrompt produces from a SmartFillRequest, from the label list up to
 * the complete user and system prompts. Requests are put together with the helpers from the
 * fixtures namespace, and the results are compared as whole strings, so a changed blank, quote or
 * line feed in the prompt shows up here. The labels come first: the requested items are those
 * labels paired with source ids. The sections for format instructions, target context and sources
 * are checked separately, and the user prompt only by how it ends.
 */
#include "smartfill/ai/SmartFillPrompt.h"

#include "SmartFillFixtures.h"
#include "support/QtTestPrinters.h"
#include "common/GraphemeText.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Source ids appear in the prompt without braces and in upper case; QUuid writes lower-case hex
// digits, hence the toUpper().
QString idText(int n)
{
    return uuid(n).toString(QUuid::WithoutBraces).toUpper();
}

// Keeps empty parts, so a final line feed would add an empty last entry to the count.
QStringList lines(const QString& text)
{
    return text.split(QChar(u'\n'));
}

} // namespace

// An absent result and an empty list differ: a column request without sources gives an empty list,
// while a blank or missing field gives nullopt. A column repeats its label once per source,
// duplicates included, so {a, b, a} gives three. A row takes its labels from the neighbouring
// headers instead, trimmed and without the blank ones.
TEST(SmartFillPromptTest, ExpectedLabelsFollowTheMode)
{
    const SmartSource a = source(1, "A", "alpha");
    const SmartSource b = source(2, "B", "beta");
    const struct {
        const char* name;
        SmartFillRequest request;
        std::optional<QStringList> expected;
    } cases[] = {
        {"cell", request(SmartFillMode::cell, a, {a}, context(" Price ")), QStringList{"Price"}},
        {"cell, field of spaces", request(SmartFillMode::cell, a, {a}, context("   ")), std::nullopt},
        {"cell, no field", request(SmartFillMode::cell, a, {a}, context(std::nullopt)), std::nullopt},
        {"cell, no context", request(SmartFillMode::cell, a, {a}, std::nullopt), std::nullopt},
        {"column", request(SmartFillMode::column, std::nullopt, {a, b, a}, context("Price")),
         QStringList{"Price", "Price", "Price"}},
        {"column, no sources", request(SmartFillMode::column, std::nullopt, {}, context("Price")), QStringList{}},
        {"column, blank field", request(SmartFillMode::column, std::nullopt, {a}, context("\t")), std::nullopt},
        {"row", request(SmartFillMode::row, a, {a}, context("Name", {"Name", "", " Price "})),
         QStringList{"Name", "Price"}},
        {"row, blank headers", request(SmartFillMode::row, a, {a}, context("Name", {" ", ""})), std::nullopt},
        {"row, no context", request(SmartFillMode::row, a, {a}, std::nullopt), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartFillPrompt::expectedLabels(c.request), c.expected) << c.name;
}

// In column mode label n goes with source n; in row mode the labels share the selected source,
// whatever other sources the request holds.
TEST(SmartFillPromptTest, RequestedItemsNameTheSourceOfEachLabel)
{
    const SmartSource a = source(1, "A", "alpha");
    const SmartSource b = source(2, "B", "beta");
    const SmartSource c = source(3, "C", "gamma");

    // A field of blanks yields no labels, and the description then says "none" instead of staying
    // empty.
    EXPECT_EQ(SmartFillPrompt::requestedItemsDescription(request(SmartFillMode::cell, a, {a}, context("  "))), "none");
    EXPECT_EQ(SmartFillPrompt::requestedItemsDescription(request(SmartFillMode::column, std::nullopt, {a, b, c},
                                                                 context("Price"))),
              QString("1. label=\"Price\", sourceID=%1\n2. label=\"Price\", sourceID=%2\n3. label=\"Price\", sourceID=%3")
                  .arg(idText(1), idText(2), idText(3)));
    // Source c is selected, so both lines carry the id of source 3. The expected text uses %1
    // twice because arg() fills in every place with that number.
    EXPECT_EQ(SmartFillPrompt::requestedItemsDescription(
                  request(SmartFillMode::row, c, {a, b, c}, context("Name", {"Name", "", " Price "}))),
              QString("1. label=\"Name\", sourceID=%1\n2. label=\"Price\", sourceID=%1").arg(idText(3)));
    EXPECT_EQ(SmartFillPrompt::requestedItemsDescription(
                  request(SmartFillMode::row, std::nullopt, {a}, context("Name", {"Name"}))),
              "1. label=\"Name\", sourceID=nil");
    // A label holding "%1" stays as it is.
    EXPECT_EQ(SmartFillPrompt::requestedItemsDescription(request(SmartFillMode::cell, a, {a}, context("Off %1 %2"))),
              QString("1. label=\"Off %1 %2\", sourceID=") + idText(1));
}

TEST(SmartFillPromptTest, FormatInstructionsAreTrimmedAndSortedByCodePoint)
{
    SmartFillRequest r = request(SmartFillMode::cell, std::nullopt, {}, context("Price"));
    EXPECT_EQ(SmartFillPrompt::formatInstructionsDescription(r), "none");
    // Key "c" has only blanks as its text and is left out entirely, while the text of "A" loses
    // its blank and line feed.
    r.formatInstructions = {{"b", "x"}, {"A", " y\n"}, {"c", "  "}};
    EXPECT_EQ(SmartFillPrompt::formatInstructionsDescription(r), "- A: y\n- b: x");

    // U+FF21 (a full-width A) comes before U+1F4B0 (an emoji, two UTF-16 units starting 0xD83D) in code
    // points, though not in UTF-16 units; "é" comes after "z".
    r.formatInstructions = {{QString::fromUtf8("💰 Price"), "yen"}, {QString::fromUtf8("Ａ"), "wide"},
                            {QString::fromUtf8("é"), "accent"}, {"z", "last ascii"}};
    EXPECT_EQ(SmartFillPrompt::formatInstructionsDescription(r),
              QString::fromUtf8("- z: last ascii\n- é: accent\n- Ａ: wide\n- 💰 Price: yen"));

    // The request still holds four instructions for single labels here, so "none" shows that the
    // common instruction is kept apart from them.
    EXPECT_EQ(SmartFillPrompt::commonFormatInstructionDescription(r), "none");
    r.commonFormatInstruction = "  Use JPY \n";
    EXPECT_EQ(SmartFillPrompt::commonFormatInstructionDescription(r), "Use JPY");
}

TEST(SmartFillPromptTest, TargetContextWritesAbsentValuesAsNilAndQuotesHeaders)
{
    // Without a context the whole section is "none"; a context with nothing set still writes its
    // five lines, with nil for the absent values and [] for the headers.
    EXPECT_EQ(SmartFillPrompt::targetContextDescription(request(SmartFillMode::cell, std::nullopt, {}, std::nullopt)),
              "none");
    SmartFillTargetContext empty;
    EXPECT_EQ(SmartFillPrompt::targetContextDescription(request(SmartFillMode::cell, std::nullopt, {}, empty)),
              "activeCell: nil\nactiveRow: nil\nactiveColumn: nil\nfieldName: nil\nneighboringHeaders: []");
    // Headers holding a quote, a backslash and a line feed: each is escaped, so the header list
    // stays on one line of the prompt.
    const SmartFillTargetContext full = context("Price", {"Name", "Say \"hi\"", "a\\b", "two\nlines"});
    EXPECT_EQ(SmartFillPrompt::targetContextDescription(request(SmartFillMode::cell, std::nullopt, {}, full)),
              "activeCell: C7\nactiveRow: 7\nactiveColumn: 3\nfieldName: Price\n"
              "neighboringHeaders: [\"Name\", \"Say \\\"hi\\\"\", \"a\\\\b\", \"two\\nlines\"]");
}

// The limit depends on the mode and counts characters as a reader sees them. The family emoji is
// five code points and eight UTF-16 units but one character, so a cut by size() would keep far too
// few of them and could split one.
TEST(SmartFillPromptTest, RawTextIsTrimmedAndCutByCharactersAsSeen)
{
    const struct {
        SmartFillMode mode;
        qsizetype limit;
    } limits[] = {{SmartFillMode::cell, 18000}, {SmartFillMode::column, 8000}, {SmartFillMode::row, 24000}};
    for (const auto& c : limits) {
        // One character more than the limit, each a family emoji of several code points, with blanks around.
        const QString family = QString::fromUtf8("👨‍👩‍👧");
        // Three blank characters in front and two behind. They count in rawTextCharacterCount,
        // which is taken before trimming: for a cell 18001 + 5 = 18006. They do not use up the
        // limit, so 18000 emojis remain.
        const QString raw = QStringLiteral("  \n") + family.repeated(c.limit + 1) + QStringLiteral("\n ");
        const SmartSource s = source(1, "Family", raw);
        const QStringList description = lines(SmartFillPrompt::sourceDescription(s, request(c.mode, s, {s}, context("X"))));
        // Has to be an ASSERT, because entries up to index 4 are read next.
        ASSERT_EQ(description.size(), 5);
        EXPECT_EQ(description[0], "id=" + idText(1));
        EXPECT_EQ(description[1], "title=Family");
        EXPECT_EQ(description[3], "rawTextCharacterCount=" + QString::number(c.limit + 1 + 5));
        EXPECT_EQ(description[4], "rawText=" + family.repeated(c.limit)) << rawValue(c.mode).toStdString();
    }
    const SmartSource shortSource = source(2, "Short", " short text ");
    EXPECT_EQ(lines(SmartFillPrompt::sourceDescription(shortSource, request(SmartFillMode::cell, shortSource, {}, {})))[4],
              "rawText=short text");
}

TEST(SmartFillPromptTest, TheLastSectionHoldsTheSelectedSourceOrEverySourceInOrder)
{
    const SmartSource a = source(1, "A", "alpha");
    const SmartSource b = source(2, "B", "beta");
    // Row mode needs a selected source; the two listed sources do not stand in for it, and the
    // section reads "none".
    const SmartFillRequest row = request(SmartFillMode::row, std::nullopt, {a, b}, context("Name", {"Name"}));
    EXPECT_EQ(SmartFillPrompt::sourcesDescription(row), "none");
    EXPECT_TRUE(SmartFillPrompt::userPrompt(row).endsWith("Selected source or Sources in order:\nnone"));

    // Column mode goes by the source list, so the selected source a does not narrow it to one
    // entry.
    const SmartFillRequest column = request(SmartFillMode::column, a, {a, b}, context("Name"));
    EXPECT_EQ(SmartFillPrompt::sourcesDescription(column),
              "1. " + SmartFillPrompt::sourceDescription(a, column) + "\n2. " + SmartFillPrompt::sourceDescription(b, column));
    // An empty column list leaves nothing after the heading, not even "none" or a line feed.
    const SmartFillRequest noSources = request(SmartFillMode::column, a, {}, context("Name"));
    EXPECT_TRUE(SmartFillPrompt::userPrompt(noSources).endsWith("Selected source or Sources in order:"));
}

TEST(SmartFillPromptTest, TheSystemPromptHasTwelveLinesAndNoFinalLineFeed)
{
    const QString prompt = SmartFillPrompt::systemPrompt();
    // Counts UTF-16 units. Any change to the length of the system prompt needs this number changed
    // with it.
    EXPECT_EQ(prompt.size(), 546);
    EXPECT_EQ(lines(prompt).size(), 12);
    EXPECT_FALSE(prompt.endsWith('\n'));
}
