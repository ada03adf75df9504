/*
 * Checks how cell values are drawn from captured page text without asking a model. The text is cut
 * into trimmed lines, labels are reduced to a canonical form, and the wording of the label chooses
 * a route, such as price patterns, ratings, shop names or plain label lines. The source to read
 * depends on the request's mode: the selected one in row mode, the one at the given index in
 * column mode. An unanswered label gives an empty string.
 */
#include "smartfill/ai/LocalValueExtractor.h"

#include "SmartFillFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

QString localValue(const QString& label, const QString& rawText, SmartFillMode mode = SmartFillMode::row)
{
    const SmartSource s = source(1, "Page", rawText);
    const SmartFillRequest r = request(mode, s, {s}, context(label, {label}));
    return LocalValueExtractor(r).localFallbackValue(label, 0);
}

} // namespace

TEST(LocalValueExtractorTest, CanonicalLabelsKeepLettersMarksAndNumbersOnly)
{
    // Runs of other characters turn into one space between words and vanish at the ends, so 4.5/5
    // becomes 4 5 5 and ★★★ becomes nothing. Text is lower-cased but not normalised: full-width
    // letters stay full-width, a combining accent stays separate, and İ turns into i plus a
    // combining dot.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Sale-Price (JPY)", "sale price jpy"}, {"  Product\tName ", "product name"}, {"商品名", "商品名"},
        {"レビュー件数（合計）", "レビュー件数 合計"},  {"Café au lait", "café au lait"},  {"e\u0301te\u0301", "e\u0301te\u0301"},
        {"★★★", ""},                            {"Ｐｒｉｃｅ", "ｐｒｉｃｅ"},            {"4.5/5", "4 5 5"},
        // Characters beyond the basic plane are judged whole: a letter stays, an emoji separates.
        {"𠮷野家 の 牛丼", "𠮷野家 の 牛丼"},   {"😀Tea😀Time😀", "tea time"},          {"𝐀𝐁", "𝐀𝐁"},
        {"İstanbul", "i̇stanbul"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalValueExtractor::canonicalLabel(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(LocalValueExtractorTest, SourceLinesSplitAtEveryLineBreakAndDropBlankLines)
{
    EXPECT_EQ(SourceLines::of(QString::fromUtf8(" a \r\nb\rc\u2028d\u0085e\n\n  \nf ")).lines,
              (QStringList{"a", "b", "c", "d", "e", "f"}));
}

TEST(LocalValueExtractorTest, LabelSearchTakesTheTextAfterTheColonOrWithoutTheLabel)
{
    // In Price：1,200円: the last colon has nothing behind it, so the text after the full-width one
    // is taken, closing colon included. A line that holds just the label yields nothing and the
    // search moves on. Labels without a letter or number, such as ***, come down to an empty text
    // and must not match a line.
    const struct {
        const char* name;
        QStringList lines;
        QStringList labels;
        std::optional<QString> expected;
    } cases[] = {
        {"colon", {"Intro", "Brand: Acme  Co"}, {"Brand"}, "Acme Co"},
        {"full-width colon", {"Price：2,480円"}, {"Price"}, QString::fromUtf8("2,480円")},
        {"nothing after the colon: the full-width one", {"Price：1,200円:"}, {"Price"}, QString::fromUtf8("1,200円:")},
        {"label removed, any case", {"BRAND - Acme"}, {"Brand"}, "Acme"},
        {"only the label: the next line is tried", {"Brand", "Brand Acme"}, {"Brand"}, "Acme"},
        {"canonical match", {"sale-price: 300"}, {"Sale Price"}, "300"},
        {"first matching line wins", {"Name: first", "Name: second"}, {"Title", "Name"}, "first"},
        {"nothing", {"Colour: red"}, {"Brand"}, std::nullopt},
        {"empty label list", {"Brand: Acme"}, {"  ", "***"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalValueExtractor::valueAfterLabel(SourceLines::fromLines(c.lines), c.labels), c.expected) << c.name;
}

TEST(LocalValueExtractorTest, LocalValuesByRoute)
{
    // Some labels fit two routes, and the order decides: Title price goes by title and レビュー要約 by
    // the count. 税込 is a price label word and is removed when it shares the line with the amount,
    // yet it is appended when it stands on the next line.
    const struct {
        const char* name;
        const char* label;
        const char* rawText;
        const char* expected;
    } cases[] = {
        {"yen pattern", "Price", "Kyoto tea ¥1,980 today", "¥1,980"},
        {"yen pattern takes the tax note on the next line", "Price", "Kyoto tea ¥1,980\n税込", "¥1,980 税込"},
        {"the tax note is a price label", "Price", "¥1,980 税込", "¥1,980"},
        {"full-width yen", "価格", "お茶 ￥2,000", "￥2,000"},
        {"yen suffix", "販売価格", "セール 3,480円", "3,480円"},
        {"price line with full-width colon", "Price", "Price：2,480円", "2,480円"},
        {"rating out of 5", "Rating", "Rated 4.3 out of 5 stars", "4.3 out of 5"},
        {"rating /5", "Stars", "score 4/5 overall", "4/5"},
        {"Japanese rating", "評価", "商品 星5つ中4.5 とても良い", "星5つ中4.5"},
        {"Japanese rating suffix", "評価", "4.2つ星", "4.2つ星"},
        {"review count pattern", "Review Count", "Loved by 1,234 ratings", "1,234 ratings"},
        {"review label word removed", "Review Count", "Based on 1,234 reviews", "Based on 1,234"},
        {"Japanese review count", "口コミ件数", "128件のレビュー", "128件"},
        {"review count line", "Reviews", "Review Count: 56", "56"},
        {"title before price", "Title price", "Title: Tea set\nPrice: 300", "Tea set"},
        {"レビュー in a summary label takes the review-count route", "レビュー要約", "レビュー: 5件", "5件"},
        {"product name line", "Product Name", "Name: Matcha Set", "Matcha Set"},
        {"description line", "Overview", "Description: Stone-ground matcha", "Stone-ground matcha"},
        {"other label by itself", "Colour", "Colour: deep green", "deep green"},
        {"other label, nothing", "Colour", "no such line", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localValue(QString::fromUtf8(c.label), QString::fromUtf8(c.rawText)), QString::fromUtf8(c.expected))
            << c.name;
}

TEST(LocalValueExtractorTest, ShopNamesComeFromTheSourceAddress)
{
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"https://www.example.co.jp/item/1", "example"},
        {"https://shop.example.com/a", "shop.example"},
        {"https://www.com/", "com"},
        {"not an address", ""},
    };
    for (const auto& c : cases) {
        const QString raw = QStringLiteral("Source URL: ") + c.address + QStringLiteral("\n\nPage Title: Tea");
        EXPECT_EQ(localValue("Platform", raw), QString::fromUtf8(c.expected)) << c.address;
    }
    EXPECT_EQ(localValue("Store", "Source URL: https://www.example.co.jp/x\nSeller: Tea House"), "Tea House")
        << "a seller line comes before the address";
}

TEST(LocalValueExtractorTest, WordsInsideTheSourceAddressAreNoLabels)
{
    // The path holds reviews, name and title, which a search over the whole line would take for
    // labels. Just the key in front of the address may match, which is why URL still finds it.
    const QString page = QStringLiteral("Source URL: https://shop.example.com/product-reviews/name/title/42\n\n"
                                        "Page Title: Tea\n\nVisible page text:\nNothing else here");
    EXPECT_EQ(localValue("Reviews", page), "");
    EXPECT_EQ(localValue("Name", page), "");
    EXPECT_EQ(localValue("Seller", page), "shop.example") << "the platform name from the address stays";
    EXPECT_EQ(localValue("URL", page), "https://shop.example.com/product-reviews/name/title/42")
        << "a label the line's own key holds still finds the address";
}

TEST(LocalValueExtractorTest, DescriptionsAreCutToEightyCharacters)
{
    // The cup is one character but two UTF-16 units, so cutting by units would keep 40 cups. The
    // limit counts whole characters and the ellipsis comes on top: 81 cups give 80 and the
    // ellipsis.
    const QString longText = QString::fromUtf8("🍵").repeated(81);
    EXPECT_EQ(localValue("Summary", "Page Description: " + longText), QString::fromUtf8("🍵").repeated(80) + QChar(0x2026));
    EXPECT_EQ(localValue("Description", "Page Description: " + longText), longText) << "a labelled line is not cut";
    EXPECT_EQ(localValue("Review Summary", "Description: short"), "short");
    EXPECT_EQ(LocalValueExtractor::descriptionFallback(SourceLines::fromLines({"Visible page text: first words"})),
              "first words");
    // Just text on the same line as the heading counts here; the body line below is not used.
    EXPECT_EQ(LocalValueExtractor::descriptionFallback(SourceLines::fromLines({"Visible page text:", "body"})), std::nullopt);
}

TEST(LocalValueExtractorTest, EachLabelReadsItsAssignedSource)
{
    const SmartSource a = source(1, "A", "Price: 100");
    const SmartSource b = source(2, "B", "Price: 200");
    const SmartFillRequest column = request(SmartFillMode::column, a, {a, b}, context("Price"));
    LocalValueExtractor columnExtractor(column);
    EXPECT_EQ(columnExtractor.localFallbackValue("Price", 0), "100");
    EXPECT_EQ(columnExtractor.localFallbackValue("Price", 1), "200");
    EXPECT_EQ(columnExtractor.localFallbackValue("Price", 2), "");
    // Index 1 was asked in between, so a remembered answer must belong to its source and not to
    // the label alone.
    EXPECT_EQ(columnExtractor.localFallbackValue("Price", 0), "100") << "a route asked again of the same source";
    // Row mode does not fall back to the listed sources when nothing is selected, although both
    // have a price.
    const SmartFillRequest row = request(SmartFillMode::row, std::nullopt, {a, b}, context("Price", {"Price"}));
    EXPECT_EQ(LocalValueExtractor(row).localFallbackValue("Price", 0), "") << "no selected source";
}

TEST(LocalValueExtractorTest, FirstNonEmptyTrims)
{
    EXPECT_EQ(LocalValueExtractor::firstNonEmpty({std::nullopt, QString("  "), QString(" b "), QString("c")}), "b");
    EXPECT_EQ(LocalValueExtractor::firstNonEmpty({std::nullopt, QString()}), "");
}
