/*
 * Checks how PreviewValidation turns a model's answers into one preview item per expected label.
 * The tests build answers with answer() and a request from the shared fixtures, then compare
 * labels, values, enabled flags, source IDs and log lines. In row mode the expected labels are the
 * headers and local values come from the selected source; in column mode there is one item per
 * source. An answer is looked for by exact label, then by canonical label, then by position, and a
 * value that is still missing is read from the source text.
 */
#include "smartfill/ai/PreviewValidation.h"

#include "SmartFillFixtures.h"
#include "support/QtTestPrinters.h"
#include "smartfill/model/SmartFillUXError.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Builds an answer as the model might send it. Passing std::nullopt for isEnabled stands for a
// reply that leaves the flag out, which is a different case from false.
OpenAIPreviewItem answer(const QString& label, const QString& value, std::optional<bool> isEnabled = true,
                         std::optional<QString> sourceID = std::nullopt)
{
    OpenAIPreviewItem item;
    item.label = label;
    item.value = value;
    item.isEnabled = isEnabled;
    item.sourceID = sourceID;
    item.rowOffset = 0;
    item.columnOffset = 0;
    return item;
}

// Flattening the items to one list lets a single comparison check count, order and content
// together.
QStringList labelsOf(const QList<OpenAIPreviewItem>& items)
{
    QStringList labels;
    for (const auto& item : items)
        labels.append(item.label);
    return labels;
}

QStringList valuesOf(const QList<OpenAIPreviewItem>& items)
{
    QStringList values;
    for (const auto& item : items)
        values.append(item.value);
    return values;
}

class PreviewValidationTest : public testing::Test {
protected:
    // The first header doubles as the field name; value(0) gives an empty string for an empty
    // list, where indexing would be out of range. The request's source list holds the product page
    // whatever is selected, so a test can select another source, or none, while the page is still
    // present.
    SmartFillRequest rowRequest(const QStringList& headers, std::optional<SmartSource> selected = productPage())
    {
        return request(SmartFillMode::row, selected, {productPage()}, context(headers.value(0), headers));
    }

    // Googletest builds a new fixture for each test, so the captured lines never carry over from
    // one test to the next.
    testsupport::LogCapture log;
};

} // namespace

TEST_F(PreviewValidationTest, PlaceholdersAreNoValues)
{
    // A placeholder counts only when it is the whole value, after trimming, collapsing inner
    // whitespace and ignoring case. So "Not  specified" with two spaces becomes empty, while "n/a
    // yen" and "--" are kept. Real values get the same whitespace treatment: " 4.5\n stars "
    // becomes "4.5 stars".
    const struct {
        const char* value;
        const char* cleaned;
    } cases[] = {
        {"N/A", ""},   {" Unknown ", ""}, {"none", ""},     {"NULL", ""},         {"-", ""},
        {"na", ""},    {"Not Found", ""}, {"not available", ""}, {"Not  specified", ""},
        {"n/a yen", "n/a yen"}, {" 4.5\n stars ", "4.5 stars"}, {"--", "--"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewValidation::cleanedValue(c.value), QString(c.cleaned)) << c.value;

    // An absent flag counts as enabled. An explicit false rejects even a good value, and a
    // placeholder is unusable even when enabled.
    EXPECT_TRUE(PreviewValidation::isUsable(answer("A", "x", std::nullopt)));
    EXPECT_TRUE(PreviewValidation::isUsable(answer("A", "x", true)));
    EXPECT_FALSE(PreviewValidation::isUsable(answer("A", "x", false)));
    EXPECT_FALSE(PreviewValidation::isUsable(answer("A", " N/A ", true)));
}

TEST_F(PreviewValidationTest, AnswersAreMatchedByLabelThenCanonicalLabelAndCarryTheExpectedLabel)
{
    // The answers are deliberately in another order than the headers. Matching by position would
    // put "¥100" under Product Name, so the expected values prove that labels decide.
    const auto items = PreviewValidation::validatedPreviewItems(
        {answer("price", "¥100"), answer("  Rating ", "4.1"), answer("product-name", "Tea Set", std::nullopt, "S-1")},
        rowRequest({"Product Name", "Rating", "Price"}));
    EXPECT_EQ(labelsOf(items), (QStringList{"Product Name", "Rating", "Price"}));
    EXPECT_EQ(valuesOf(items), (QStringList{"Tea Set", "4.1", "¥100"}));
    EXPECT_EQ(items[0].sourceID, QString("S-1"));
    // The model sent no flag for this answer; with a value present, the result is enabled.
    EXPECT_EQ(items[0].isEnabled, true);
    // Three answers for three headers would also allow the positional fallback, which logs a line
    // per use. An empty log shows it was not taken.
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST_F(PreviewValidationTest, AnExactLabelWinsOverAnEarlierCanonicalOne)
{
    // Both labels share one canonical form and the looser one comes first. A single pass that
    // accepted either kind of match would stop at "1", so the exact search has to finish before
    // the canonical one begins.
    const auto items = PreviewValidation::validatedPreviewItems({answer("sale-price", "1"), answer("Sale Price", "2")},
                                                                rowRequest({"Sale Price"}));
    EXPECT_EQ(valuesOf(items), QStringList{"2"});
}

TEST_F(PreviewValidationTest, PositionsMatchOnlyWhenTheCountsAgree)
{
    // No label matches here, but three answers meet three headers, so answer n goes to label n.
    const auto byPosition = PreviewValidation::validatedPreviewItems(
        {answer("x", "Tea Set"), answer("y", "¥100"), answer("z", "4.1")}, rowRequest({"Name", "Price", "Rating"}));
    EXPECT_EQ(valuesOf(byPosition), (QStringList{"Tea Set", "¥100", "4.1"}));
    EXPECT_EQ(log.lines, (QStringList{"OpenAISmartAIClient using positional preview fallback at index 0",
                                      "OpenAISmartAIClient using positional preview fallback at index 1",
                                      "OpenAISmartAIClient using positional preview fallback at index 2"}));

    // The capture accumulates over the whole test; without clearing, the second log comparison
    // would still see the three fallback lines.
    log.lines.clear();
    // The text has nothing that can be read as a value for these headers, so the local lookup
    // cannot hide an unmatched label.
    const SmartSource plain = source(5, "Plain", "nothing useful here");
    const auto unmatched = PreviewValidation::validatedPreviewItems(
        {answer("x", "Tea Set"), answer("y", "¥100")}, rowRequest({"Colour", "Size", "Weight"}, plain));
    EXPECT_EQ(valuesOf(unmatched), (QStringList{"", "", ""}));
    EXPECT_EQ(log.lines, (QStringList{"OpenAISmartAIClient missing preview label: Colour",
                                      "OpenAISmartAIClient missing preview label: Size",
                                      "OpenAISmartAIClient missing preview label: Weight"}));
    for (const auto& item : unmatched) {
        EXPECT_EQ(item.isEnabled, false);
        // QUuid writes lowercase digits, while the items carry uppercase ones without braces. Even
        // an item with no value still names the selected source.
        EXPECT_EQ(item.sourceID, plain.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(item.rowOffset, 0);
        EXPECT_EQ(item.columnOffset, 0);
    }
}

TEST_F(PreviewValidationTest, MissingValuesComeFromTheSourceAndKeepTheModelsRefusal)
{
    // Three answers for four headers rule out matching by position. Price, Rating and Colour match
    // by label but bring no usable value, so the page text is searched: it gives "¥3,240" and
    // "4.6" but nothing for Colour. Reviews has no answer at all and takes "128件" from the visible
    // text.
    const auto items = PreviewValidation::validatedPreviewItems(
        {answer("Price", "", false), answer("Rating", " Unknown ", true), answer("Colour", "N/A", true)},
        rowRequest({"Price", "Rating", "Colour", "Reviews"}));
    EXPECT_EQ(valuesOf(items), (QStringList{"¥3,240", "4.6", "", "128件"}));
    EXPECT_EQ(items[0].isEnabled, false) << "the model said no; the local value stays unchecked";
    EXPECT_EQ(items[1].isEnabled, true);
    EXPECT_EQ(items[2].isEnabled, false) << "nothing found anywhere";
    EXPECT_EQ(items[3].isEnabled, true) << "unmatched label with a local value";
    // Only a label without an answer is logged; a matched answer with an empty value is not.
    EXPECT_EQ(log.lines, QStringList{"OpenAISmartAIClient missing preview label: Reviews"});
}

TEST_F(PreviewValidationTest, AnEmptyAnswerFillsEveryLabelFromTheSource)
{
    // The "Page Title:" line stands before "Name:" in the page text, so Product Name gets the full
    // title with its suffix. The page has no "Platform:" line; lowercase "example" occurs only in
    // its address.
    const auto items = PreviewValidation::validatedPreviewItems({}, rowRequest({"Product Name", "Platform"}));
    EXPECT_EQ(valuesOf(items), (QStringList{"Kyoto Matcha Set | Example", "example"})) << "the title line comes first";
    EXPECT_EQ(log.lines.first(), "OpenAISmartAIClient preview returned no items; filling expected labels as empty "
                                 "disabled items");
}

TEST_F(PreviewValidationTest, WithoutASelectedSourceUnmatchedLabelsStayEmptyWithoutASource)
{
    // The product page with its price is still among the request's sources, yet it is not used: in
    // row mode local values need a selected source.
    const auto items = PreviewValidation::validatedPreviewItems({}, rowRequest({"Price"}, std::nullopt));
    // Stops the test here if the list is empty, since the next lines index into it.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].value, "");
    EXPECT_EQ(items[0].isEnabled, false);
    EXPECT_EQ(items[0].sourceID, QString(""));
}

TEST_F(PreviewValidationTest, NoExpectedLabelsIsASheetContextRefusal)
{
    // Both headers are blank, so no expected label remains, and the call throws even though an
    // answer was supplied. The try block is used instead of EXPECT_THROW so that the error's kind
    // can be checked as well.
    try {
        PreviewValidation::validatedPreviewItems({answer("Price", "1")}, rowRequest({" ", ""}));
        FAIL() << "no refusal";
    } catch (const SmartFillUXError& error) {
        EXPECT_EQ(error.kind(), SmartFillUXError::Kind::sheetContextRequired);
    }
}

TEST_F(PreviewValidationTest, ColumnLabelsEachReadTheirOwnSource)
{
    // Each source has its own price, so a lookup that read one source for all items would give the
    // same number twice. The items follow the order of the request's sources: "100" from the
    // first, "200" from the second.
    const SmartSource a = source(1, "A", "Price: 100");
    const SmartSource b = source(2, "B", "Price: 200");
    const auto items = PreviewValidation::validatedPreviewItems(
        {}, request(SmartFillMode::column, std::nullopt, {a, b}, context("Price")));
    EXPECT_EQ(valuesOf(items), (QStringList{"100", "200"}));
    EXPECT_EQ(items[1].sourceID, b.id.toString(QUuid::WithoutBraces).toUpper());
}
