/*
 * Turns small sets of made-up text fragments into reading-order text and checks the result, both
 * for the whole path through reconstructText and for single steps: skew estimate, joining of words
 * by script, column search, medians, box unions and the neighbour sort. The helpers build
 * fragments from texts and coordinates, so every expected value can be worked out by hand. Three
 * of the tests loop over a table of named cases and put the name into the trace of a failure.
 * Since y goes up, a larger y means a line nearer to the top of the page, and lists of lines are
 * laid out with falling y.
 */
#include "snip/OCRTextLayout.h"

#include "snip/NeighbourSort.h"

#include <gtest/gtest.h>

namespace {

// A fragment in normalised coordinates with y going up: (x, y) is the lower left corner.
RecognizedFragment fragment(const QString& text, double x, double y, double width, double height = 0.03)
{
    // QRectF calls its y value top(), so with y going up, top() is the lower edge of the text and
    // bottom() the upper one.
    return {text, QRectF(x, y, width, height)};
}

// The fragments of one text on lines `lineHeight` apart from `top` downwards, starting at x.
QList<RecognizedFragment> column(const QStringList& lines, double x, double top, double width = 0.4,
                                 double lineGap = 0.05)
{
    QList<RecognizedFragment> fragments;
    // Each line lies lineGap below the one before: from top 0.8 with the default 0.05, the lower
    // edges are at 0.80, 0.75, 0.70 and 0.65. Boxes 0.03 high then leave 0.02 free between lines.
    for (qsizetype i = 0; i < lines.size(); ++i)
        fragments.append(fragment(lines[i], x, top - double(i) * lineGap, width));
    return fragments;
}

// Four words per row along a slope of 0.1, the way a slightly rotated capture reads.
QList<RecognizedFragment> skewedRows()
{
    QList<RecognizedFragment> fragments;
    const QStringList rows[] = {{"one", "two", "three", "four"}, {"five", "six", "seven", "eight"}};
    // These are the row centres at x = 0. With the slope added, the first row climbs from 0.815 at
    // x = 0.15 to 0.86 at x = 0.60. That rise of 0.045 is more than the box height of 0.03, so raw
    // y values alone do not show that the words share a row.
    const double rowCentres[] = {0.80, 0.68};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i) {
            const double centreX = 0.15 + 0.15 * i;
            const double centreY = rowCentres[row] + 0.1 * centreX;
            fragments.append(fragment(rows[row][i], centreX - 0.05, centreY - 0.015, 0.1));
        }
    }
    // The recogniser's order is of no use.
    std::reverse(fragments.begin(), fragments.end());
    // After the reversal the list runs from "eight" to "one"; the swap exchanges "seven" and
    // "two", so it is not even a clean backward order.
    std::swap(fragments[1], fragments[6]);
    return fragments;
}

// The left list is taken by value, so the append changes only this function's copy, and the
// fragments of a come before those of b.
QList<RecognizedFragment> operator+(QList<RecognizedFragment> a, const QList<RecognizedFragment>& b)
{
    a.append(b);
    return a;
}

const QStringList leftColumn = {"Left one", "Left two", "Left three", "Left four"};
const QStringList rightColumn = {"Right one", "Right two", "Right three", "Right four"};

TEST(OCRTextLayoutTest, ReconstructsReadingOrderText)
{
    // The order of the fragments in a case is often wrong on purpose: the title case lists the
    // right column first and the title last, so only the positions can give the expected text. In
    // the paragraph case the lines step down by 0.05 within a paragraph, but by 0.15 from a2 to b1
    // and by 0.25 from b2 to c1, and both larger steps must give just one blank line.
    const struct {
        const char* name;
        QList<RecognizedFragment> fragments;
        QString text;
    } cases[] = {
        {"no fragments", {}, ""},
        {"one fragment, trimmed of spaces and tabs", {fragment("  hello world\t", 0.1, 0.5, 0.3)}, "hello world"},
        {"rows top to bottom, words left to right",
         {fragment("again", 0.1, 0.75, 0.15), fragment("world", 0.32, 0.80, 0.15), fragment("Hello", 0.1, 0.80, 0.2)},
         "Hello world\nagain"},
        {"rows of a rotated capture", skewedRows(), "one two three four\nfive six seven eight"},
        {"a wide gap cuts a row into lines read left to right",
         {fragment("Value", 0.6, 0.5, 0.1), fragment("Name", 0.05, 0.5, 0.1)}, "Name\nValue"},
        {"a single character across a wide gap stays on its line",
         {fragment("Item", 0.6, 0.5, 0.1), fragment("A", 0.05, 0.5, 0.02)}, "A Item"},
        {"three texts side by side are no columns",
         {fragment("Alpha", 0.0, 0.5, 0.15), fragment("Beta", 0.4, 0.5, 0.15), fragment("Gamma", 0.8, 0.5, 0.15)},
         "Alpha\nBeta\nGamma"},
        {"two columns read one after the other", column(leftColumn, 0.05, 0.8) + column(rightColumn, 0.55, 0.8),
         "Left one\nLeft two\nLeft three\nLeft four\n\nRight one\nRight two\nRight three\nRight four"},
        {"a title and a footnote across two columns",
         column(rightColumn, 0.55, 0.8) + column({"Footnote across the page"}, 0.05, 0.5, 0.9)
             + column(leftColumn, 0.05, 0.8) + column({"Title across the page"}, 0.05, 0.9, 0.9),
         "Title across the page\n\nLeft one\nLeft two\nLeft three\nLeft four\n\nRight one\nRight two\nRight "
         "three\nRight four\n\nFootnote across the page"},
        {"paragraph gaps become one blank line each",
         column({"a1", "a2"}, 0.1, 0.9) + column({"b1", "b2"}, 0.1, 0.7) + column({"c1"}, 0.1, 0.4),
         "a1\na2\n\nb1\nb2\n\nc1"},
        {"lines that are all full-width read as one column", column({"one", "two", "three", "four"}, 0.05, 0.8, 0.9),
         "one\ntwo\nthree\nfour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OCRTextLayout::reconstructText(c.fragments).toStdString(), c.text.toStdString());
    }
}

TEST(OCRTextLayoutTest, EstimatesTheSkewFromNeighboursOnOneRow)
{
    // Neighbouring word centres are 0.15 apart and rise by 0.015, hence 0.1. The tolerance covers
    // floating-point rounding; the checks below expect exactly 0, the answer when there is too
    // little to go by.
    EXPECT_NEAR(OCRTextLayout::estimateTextSkewSlope(skewedRows()), 0.1, 1e-9);
    EXPECT_EQ(OCRTextLayout::estimateTextSkewSlope({fragment("a", 0.1, 0.5, 0.1), fragment("b", 0.3, 0.52, 0.1)}), 0)
        << "fewer than 3 fragments";
    EXPECT_EQ(OCRTextLayout::estimateTextSkewSlope(column({"a", "b", "c", "d"}, 0.1, 0.8)), 0)
        << "fragments stacked in one column give no slope";
    // The centres of a and b give 0.015 / 0.15 = 0.1, while c lies 0.65 further right. The result
    // must stay 0 and not follow that one pair.
    EXPECT_EQ(OCRTextLayout::estimateTextSkewSlope(
                  {fragment("a", 0.1, 0.5, 0.1), fragment("b", 0.25, 0.515, 0.1), fragment("c", 0.9, 0.5, 0.1)}),
              0)
        << "a single collected slope is not enough";
}

TEST(OCRTextLayoutTest, JoinsFragmentsByScript)
{
    // The boxes are 0.1 wide and 0.1 apart, so they touch on one level row. The geometry is the
    // same in all cases, and any difference in spacing comes from the texts.
    const auto line = [](const QStringList& texts) {
        QList<RecognizedFragment> fragments;
        for (qsizetype i = 0; i < texts.size(); ++i)
            fragments.append(fragment(texts[i], 0.1 * double(i), 0.5, 0.1));
        return fragments;
    };
    // The limit for latin must be exceeded: "abcd日" has 4 latin characters of 5, exactly 0.8, and
    // is still mixed. In the mixed row "日本", "abc", "def", "12" the only space falls between c and
    // d, where both neighbours are ASCII letters. Trimming applies when fragments are joined; a
    // lone " x " keeps its spaces.
    const struct {
        const char* name;
        QStringList texts;
        TextJoinMode mode;
        QString joined;
    } cases[] = {
        {"latin words, no space before a comma or a full stop", {"Hello", ",", "world", "."}, TextJoinMode::latin,
         "Hello, world."},
        {"latin, a space before an opening bracket", {"Reference", "(page)"}, TextJoinMode::latin, "Reference (page)"},
        {"latin, none before a closing bracket", {"(Reference", ")"}, TextJoinMode::latin, "(Reference)"},
        {"latin, a space before a quote", {"said", "\"hello\""}, TextJoinMode::latin, "said \"hello\""},
        {"latin, a space before # @ & * %", {"issue", "#42", "@team", "&co", "*note", "%done"}, TextJoinMode::latin,
         "issue #42 @team &co *note %done"},
        {"latin, spaces and tabs trimmed", {"Hello\t", " world"}, TextJoinMode::latin, "Hello world"},
        {"latin, no space after a line break", {"line\n", "next"}, TextJoinMode::latin, "line\nnext"},
        {"kana and han without spaces", {QString::fromUtf8("日本語"), QString::fromUtf8("テキスト")},
         TextJoinMode::cjk, QString::fromUtf8("日本語テキスト")},
        {"Latin letters then han, no space", {"ABC", QString::fromUtf8("漢字")}, TextJoinMode::mixed,
         QString::fromUtf8("ABC漢字")},
        {"mixed, a space only between ASCII letters", {QString::fromUtf8("日本"), "abc", "def", "12"},
         TextJoinMode::mixed, QString::fromUtf8("日本abc def12")},
        {"exactly 0.8 latin is mixed", {"abcd", QString::fromUtf8("日")}, TextJoinMode::mixed,
         QString::fromUtf8("abcd日")},
        {"empty texts are mixed", {"", ""}, TextJoinMode::mixed, ""},
        {"one fragment stays unchanged", {" x "}, TextJoinMode::mixed, " x "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<RecognizedFragment> fragments = line(c.texts);
        EXPECT_EQ(OCRTextLayout::detectJoinMode(fragments), c.mode);
        EXPECT_EQ(OCRTextLayout::joinLineFragments(fragments).toStdString(), c.joined.toStdString());
    }
    EXPECT_EQ(OCRTextLayout::detectJoinMode({}), TextJoinMode::mixed);
    EXPECT_EQ(OCRTextLayout::joinLineFragments({}), "");
}

TEST(OCRTextLayoutTest, FindsTheWidestColumnGap)
{
    // Each fragment becomes a line of its own, so the column search is tested without the grouping
    // into rows.
    const auto linesOf = [](const QList<RecognizedFragment>& fragments) {
        QList<OCRLine> lines;
        for (const RecognizedFragment& f : fragments)
            lines.append(OCRTextLayout::makeOCRLine({f}, 0));
        return lines;
    };
    // One character apart, these two texts sit on either side of the length at which a single line
    // may stand as a column.
    const QString text23(23, u'x');
    const QString text24(24, u'x');
    const struct {
        const char* name;
        QList<RecognizedFragment> fragments;
        // The number of lines that come before the gap, or nothing when there is no column gap. In
        // the widest-gap case the gaps run from 0.2 to 0.3 and from 0.5 to 0.7, so the second wins
        // and the split is 4.
        std::optional<qsizetype> split;
    } cases[] = {
        {"three lines are too few", column({"a", "b"}, 0.05, 0.8) + column({"c"}, 0.6, 0.8), std::nullopt},
        {"a one-line column of 23 characters", column({"a", "b", "c"}, 0.05, 0.8) + column({text23}, 0.6, 0.8),
         std::nullopt},
        {"a one-line column of 24 characters", column({"a", "b", "c"}, 0.05, 0.8) + column({text24}, 0.6, 0.8), 3},
        {"equal gaps keep the first split",
         column({"a", "b"}, 0.0, 0.8, 0.2) + column({"c", "d"}, 0.3, 0.8, 0.2) + column({"e", "f"}, 0.6, 0.8, 0.2), 2},
        {"the widest gap wins",
         column({"a", "b"}, 0.0, 0.8, 0.2) + column({"c", "d"}, 0.3, 0.8, 0.2) + column({"e", "f"}, 0.7, 0.8, 0.2), 4},
        {"a gap below max(3 h, 0.07) is no column gap",
         column({"a", "b"}, 0.0, 0.8, 0.2) + column({"c", "d"}, 0.269, 0.8, 0.2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OCRTextLayout::detectColumnSplit(linesOf(c.fragments)), c.split);
    }
}

TEST(OCRTextLayoutTest, MediansAndUnions)
{
    EXPECT_EQ(OCRTextLayout::median({}), 0);
    EXPECT_EQ(OCRTextLayout::median({3, 1, 2}), 2);
    // With an even count the two middle values are averaged: sorted 1, 2, 3, 4 gives (2 + 3) / 2 =
    // 2.5.
    EXPECT_EQ(OCRTextLayout::median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(OCRTextLayout::unionBounds({}), QRectF());
    EXPECT_EQ(OCRTextLayout::unionBounds({QRectF(0.1, 0.2, 0, 0)}), QRectF(0.1, 0.2, 0, 0));
    // QRectF::united() skips a null rectangle, so a union built on it would lose the point at
    // (0.5, 0.6). Counting the point stretches the box to 0.1..0.5 by 0.2..0.6, which is 0.4 each
    // way.
    EXPECT_EQ(OCRTextLayout::unionBounds({QRectF(0.1, 0.2, 0.1, 0.1), QRectF(0.5, 0.6, 0, 0)}),
              QRectF(0.1, 0.2, 0.4, 0.4))
        << "an empty box still counts";
}

TEST(OCRTextLayoutTest, NeighbourSortIsStableAndOrdersNearTiesPairwise)
{
    struct Item {
        double key;
        char name;
    };
    QList<Item> items = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
    // Items with equal keys must keep their input order: b before d for key 1, a before c for key
    // 2.
    neighbourStableSort(items, [](const Item& x, const Item& y) { return x.key < y.key; });
    QString order;
    for (const Item& item : items)
        order += QChar::fromLatin1(item.name);
    EXPECT_EQ(order, "bdac");

    // Within 0.002 the names decide: 0.000 < 0.0015 < 0.003 by name, but 0.000 and 0.003 by key.
    QList<Item> nearTies = {{0.003, 'a'}, {0.0015, 'c'}, {0.0, 'b'}};
    // A comparison with a tolerance is in general not transitive, which std::stable_sort requires
    // of its comparison. Here b goes before a by key, as they are 0.003 apart, and a before c by
    // name, as they are 0.0015 apart, giving "bac". Sorting by key alone would give "bca".
    neighbourStableSort(nearTies, [](const Item& x, const Item& y) {
        if (std::abs(x.key - y.key) <= 0.002)
            return x.name < y.name;
        return x.key < y.key;
    });
    order.clear();
    for (const Item& item : nearTies)
        order += QChar::fromLatin1(item.name);
    EXPECT_EQ(order, "bac");
}

} // namespace
