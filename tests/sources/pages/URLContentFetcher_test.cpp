/*
 * Serves pages from a local PageServer, fetches them through URLContentFetcher and checks the
 * SmartSource that comes back together with the lines that were logged. A served reply passes
 * through redirects, status and content type checks, size and time limits, charset decoding and
 * page extraction, and its parts end up as blank-line separated sections of rawText. The tests
 * read those sections back with sectionLines and visibleSection. A LogCapture has to exist before
 * the fetch whose lines it is to hold. A few tests call PageExtractor or the fetcher's static
 * functions directly, where no served page could show the case.
 */
#include "sources/pages/URLContentFetcher.h"

#include "common/GraphemeText.h"
#include "sources/pages/PageExtractor.h"
#include "sources/pages/PageMarkup.h"
#include "sources/SmartSourceManager.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"
#include "sources/PageServer.h"
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using testsupport::HttpReply;
using testsupport::LogCapture;
using testsupport::PageServer;
using testsupport::sectionLines;
using testsupport::visibleSection;
using namespace std::chrono_literals;

namespace {

// Has to match the heading in rawText letter for letter, since sectionLines finds the section by
// it.
const QString structuredHeading = QStringLiteral("Structured page data:");
// The whole log line for a reply outside the 2xx range, which includes a redirect that is not
// followed. Transport errors must log something else.
const QString nonSuccessLine = QStringLiteral("URLContentFetcher failed: non-2xx response");

// Puts the JSON in as it stands, with no escaping, so that a test can also pass broken JSON or
// JSON written with HTML character references. Text holding "</script>" would end the element
// early.
QByteArray jsonLD(const QByteArray& json)
{
    return "<script type=\"application/ld+json\">" + json + "</script>";
}

// Head and body go in unescaped. The default body gives a page some visible text, so tests that
// only care about the head need not supply any.
QByteArray page(const QByteArray& head, const QByteArray& body = "<p>Body</p>")
{
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

class URLContentFetcherTest : public ::testing::Test {
protected:
    // Gives no value when the fetch fails, so callers assert on the result before they dereference
    // it. The default content type names UTF-8, which keeps charset detection out of tests that
    // are not about it.
    std::optional<SmartSource> fetchPage(const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8")
    {
        return pages.fetchPage(body, contentType);
    }
    QStringList structuredLines(const QByteArray& body)
    {
        const auto source = fetchPage(body);
        // A failed fetch gives a marker line instead of an empty list. Some cases expect no
        // structured lines at all, and with an empty list they would pass even when the page was
        // never read.
        return source ? sectionLines(source->rawText, structuredHeading) : QStringList{QStringLiteral("<no page>")};
    }

    // GoogleTest builds a new fixture for each test, so the server's request count starts afresh
    // and a test can expect exactly one request, or none.
    PageServer pages;
};

TEST_F(URLContentFetcherTest, WholePageLaidOutInSections)
{
    // Mixes what the extractor has to tidy up: a title with line breaks and a character reference,
    // runs of spaces, a style and a script whose text must not show, and a price given both in
    // JSON-LD and in meta tags.
    const QByteArray body = R"(<!DOCTYPE html>
<html><head>
<title>  Trail Shoe &amp; More
</title>
<meta property="og:site_name" content="Shoe Shop">
<meta name="description" content="Light trail shoe.">
<meta property="product:price:amount" content="89.00">
<meta property="product:price:currency" content="EUR">
<script type="application/ld+json">
{"@context":"https://schema.org","@type":"Product","name":"Trail Shoe","sku":"TS-1",
 "brand":{"@type":"Brand","name":"Acme"},
 "offers":{"@type":"Offer","price":"89.00","priceCurrency":"EUR","availability":"https://schema.org/InStock"},
 "aggregateRating":{"@type":"AggregateRating","ratingValue":4.5,"reviewCount":12}}
</script>
<style>body { color: red }</style>
</head><body>
<h1>Trail Shoe</h1>
<p>Light and   grippy.</p>
<script>var hidden = "not shown";</script>
<ul><li>Size 42</li><li>Size 43</li></ul>
</body></html>)";
    const QByteArray path = pages.serve(HttpReply::html(body));
    const QString address = pages.url(path).toString();
    LogCapture log;
    // The creation time is compared for equality with this reading further down, which holds only
    // while platform::clock() gives the same time for both.
    const QDateTime before = platform::clock().now();

    const std::optional<SmartSource> source = pages.fetch(path);

    ASSERT_TRUE(source);
    // The 14 structured lines show how repeats are dropped. The product gives nine, from Type to
    // Review Count. Its brand object adds "Type: Brand" and "Name: Acme", while the offer adds
    // only its type, because its price, currency and availability are already listed. The meta
    // tags then add Site and Description, their price and currency being repeats as well.
    const QString rawText = QStringLiteral("Source URL: ") + address + QStringLiteral(R"(

Page Title: Trail Shoe & More

Page Description: Light trail shoe.

Structured page data:
Type: Product
Name: Trail Shoe
SKU: TS-1
Brand: Acme
Price: 89.00
Currency: EUR
Availability: https://schema.org/InStock
Rating: 4.5
Review Count: 12
Type: Brand
Name: Acme
Type: Offer
Site: Shoe Shop
Description: Light trail shoe.

Visible page text:
Trail Shoe
Light and grippy.
Size 42
Size 43)");
    EXPECT_EQ(source->rawText, rawText);
    EXPECT_EQ(source->type, SmartSourceType::url);
    EXPECT_EQ(source->title, QStringLiteral("Trail Shoe & More"));
    // The preview is the whole text on one line, cut to 180 characters. QString::replace changes
    // the string it is called on, so it works on a copy here and leaves rawText as it was for the
    // checks around it.
    EXPECT_EQ(source->preview, GraphemeText::truncated(QString(rawText).replace(u'\n', u' '), 180));
    EXPECT_EQ(source->sourceURL, address);
    EXPECT_FALSE(source->id.isNull());
    EXPECT_EQ(source->createdAt, before);
    // Comparing the whole list also proves that a successful fetch logs nothing else. The length
    // in the line is counted in user-perceived characters by GraphemeText, not in UTF-16 units.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("URLContentFetcher fetched: title=Trail Shoe & More, "
                                                    "structuredLines=14, rawTextChars=%1")
                                         .arg(GraphemeText::count(rawText))});
}

TEST_F(URLContentFetcherTest, RequestCarriesTheBrowserHeaders)
{
    ASSERT_TRUE(fetchPage(page("<title>T</title>")));

    // Stops the test here if no request arrived, because first() must not be called on an empty
    // list.
    ASSERT_EQ(pages.server.requestCount(), 1);
    const testsupport::HttpRequest request = pages.server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("User-Agent"),
              "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
              "Version/17.0 Safari/605.1.15");
    EXPECT_EQ(request.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(request.header("Accept-Language"), "ja,en-US;q=0.9,en;q=0.8");
}

TEST_F(URLContentFetcherTest, CharsetForms)
{
    const QByteArray shiftJISTitle = "<title>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x79\x81\x5b\x83\x57</title>"; // 日本語のページ
    const QString japanese = QStringLiteral("日本語のページ");
    // Latin-1 or windows-1252 bytes that also pass as Shift_JIS.
    const QByteArray latinTitle = "<title>Caf\xe9s et th\xe9s</title>";
    const QString latin = QStringLiteral("Cafés et thés");
    // The cases go from a charset named in the header, through one the page declares itself, to
    // bytes that have to be recognised without any name. In the Latin title the bytes E9 73, "és",
    // also form a valid Shift_JIS pair, so the last two cases come out right only if the page's
    // own declaration is heeded. Some literals are split after a hex escape, as in "\x80" "5",
    // because the escape would otherwise swallow the digit that follows.
    const struct {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        QString title;
    } cases[] = {
        {"Shift_JIS named in mixed case, more parameters after", "text/html; Charset=Shift_JIS; foo=bar",
         shiftJISTitle, japanese},
        {"quoted charset", "text/html; charset=\"shift_jis\"", shiftJISTitle, japanese},
        {"no charset, Shift_JIS bytes", "text/html", shiftJISTitle, japanese},
        {"no content type, Shift_JIS bytes", "", shiftJISTitle, japanese},
        {"unknown charset, UTF-8 bytes", "text/html; charset=x-klingon", "<title>na\xc3\xafve</title>",
         QStringLiteral("naïve")},
        {"windows-1252 named", "text/html; charset=windows-1252", "<title>\x93" "Caf\xe9\x94 \x80" "5</title>",
         QStringLiteral("“Café” €5")},
        {"meta charset of the page", "text/html", "<meta charset=\"windows-1252\">" + latinTitle, latin},
        {"http-equiv of the page", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">" + latinTitle, latin},
    };
    for (const auto& c : cases) {
        // An empty contentType selects a reply built without one, which is not the same as sending
        // the header with an empty value.
        const QByteArray path = c.contentType.isEmpty() ? pages.serve(HttpReply::withStatus(200, c.body))
                                                        : pages.serve(HttpReply::ok(c.body, c.contentType));
        const std::optional<SmartSource> source = pages.fetch(path);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->title, c.title) << c.name;
    }
}

TEST_F(URLContentFetcherTest, VisibleTextIsReadInThePagesCharset)
{
    // The literal is split before the last "e" because a hex escape takes in every hex digit after
    // it, and "\xe9e" would be read as one number too large for a char.
    const QByteArray body = "<html><head><title>Menu</title></head><body><p>Cr\xe8me br\xfbl\xe9" "e</p></body></html>";
    const auto source = fetchPage(body, "text/html; charset=iso-8859-1");
    ASSERT_TRUE(source);
    EXPECT_EQ(visibleSection(source->rawText), QStringLiteral("Crème brûlée"));

    const QByteArray japanese = "<p>\x93\xfa\x96\x7b\x8c\xea</p>";
    const auto shiftJIS = fetchPage(japanese, "text/html; charset=Shift_JIS");
    ASSERT_TRUE(shiftJIS);
    EXPECT_EQ(visibleSection(shiftJIS->rawText), QStringLiteral("日本語"));
}

TEST_F(URLContentFetcherTest, TitleChoice)
{
    // The order is og:title, twitter:title, the title element and last the host, wherever the tags
    // stand in the head. A candidate that is empty or only white space is passed over for the next
    // one. In the last case "&#10;" is decoded to a line break first and then turned into a space,
    // so that the title stays on one line.
    const struct {
        const char* name;
        QByteArray head;
        QString title;
    } cases[] = {
        {"og:title first", R"(<title>Element</title><meta name="twitter:title" content="Twitter"><meta property="og:title" content="Open Graph">)",
         QStringLiteral("Open Graph")},
        {"twitter:title next", R"(<title>Element</title><meta name="twitter:title" content="Twitter">)",
         QStringLiteral("Twitter")},
        {"title element trimmed", "<title>\n   Padded &amp; spaced \n </title>", QStringLiteral("Padded & spaced")},
        {"white-space og:title is passed over", R"(<meta property="og:title" content="  "><title>Element</title>)",
         QStringLiteral("Element")},
        {"empty og:title does not match", R"(<meta property="og:title" content=""><title>Element</title>)",
         QStringLiteral("Element")},
        {"content before property", R"(<meta content="Reversed" property="og:title">)", QStringLiteral("Reversed")},
        {"name in another case", R"(<META PROPERTY="OG:Title" CONTENT="Shouting">)", QStringLiteral("Shouting")},
        {"apostrophe ends the content", R"(<meta property="og:title" content="Bob's Shop">)", QStringLiteral("Bob")},
        {"no title: the host", "", QStringLiteral("127.0.0.1")},
        {"line breaks become spaces", R"(<meta property="og:title" content="Two&#10;lines">)", QStringLiteral("Two lines")},
    };
    for (const auto& c : cases) {
        const auto source = fetchPage(page(c.head));
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->title, c.title) << c.name;
        // The blank lines on both sides are part of the check: the title must be a section of its
        // own, and nothing may follow it on its line.
        EXPECT_TRUE(source->rawText.contains(QStringLiteral("\n\nPage Title: ") + c.title + QStringLiteral("\n\n")))
            << c.name;
    }
}

TEST(PageExtractorTest, TitleFallsBackToTheHostAndTheAddress)
{
    EXPECT_EQ(PageExtractor::title(PageMarkup("<p>no title</p>", WorkBudget::unlimited()),
                                   QUrl(QStringLiteral("https://www.example.com/a"))),
              QStringLiteral("www.example.com"));
    EXPECT_EQ(PageExtractor::title(PageMarkup({}, WorkBudget::unlimited()), QUrl(QStringLiteral("urn:isbn:0451450523"))),
              QStringLiteral("urn:isbn:0451450523"));
}

TEST_F(URLContentFetcherTest, DescriptionChoice)
{
    // The plain description wins even when it comes after og:description in the head, so it is the
    // kind of tag that decides and not its position. A blank value counts as missing and hands
    // over to the next kind.
    const struct {
        const char* name;
        QByteArray head;
        std::optional<QString> description;
    } cases[] = {
        {"description first",
         R"(<meta property="og:description" content="OG"><meta name="description" content="Plain">)",
         QStringLiteral("Plain")},
        {"og:description next", R"(<meta property="og:description" content="OG"><meta name="twitter:description" content="TW">)",
         QStringLiteral("OG")},
        {"twitter:description last", R"(<meta name="twitter:description" content="TW">)", QStringLiteral("TW")},
        {"white space only gives the next", R"(<meta name="description" content=" "><meta name="twitter:description" content="TW">)",
         QStringLiteral("TW")},
        {"none", "<title>T</title>", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto source = fetchPage(page(c.head));
        ASSERT_TRUE(source) << c.name;
        // Sections of rawText are parted by blank lines, so each piece can be recognised by the
        // label it starts with.
        const QStringList sections = source->rawText.split(QStringLiteral("\n\n"));
        // A missing description is expected as an empty string. The lookup below also gives an
        // empty string when no section has the label, so one comparison covers both that the right
        // text is there and that no section was written without one.
        const QString expected = c.description ? QStringLiteral("Page Description: ") + *c.description : QString();
        const auto found = std::find_if(sections.begin(), sections.end(), [](const QString& section) {
            return section.startsWith(QStringLiteral("Page Description: "));
        });
        EXPECT_EQ(found == sections.end() ? QString() : *found, expected) << c.name;
    }
}

TEST_F(URLContentFetcherTest, StructuredDataLines)
{
    // Nested objects give lines of their own after those of their parent. In the low price case
    // the product gives Type, Brand and "Price: 10" from lowPrice, then the brand object adds
    // "Name: Acme" and the offer adds only its type, since its price is already there. A
    // ratingCount of 1200 serves as the review count when there is no reviewCount. A description
    // of two paragraphs becomes two lines, of which only the first carries the label.
    const struct {
        const char* name;
        QByteArray head;
        QStringList lines;
    } cases[] = {
        {"@graph with a product and a nameless breadcrumb list",
         jsonLD(R"({"@context":"https://schema.org","@graph":[
             {"@type":"BreadcrumbList","itemListElement":[]},
             {"@type":"Product","name":"Kettle","offers":{"price":24.99,"priceCurrency":"USD"}}]})"),
         {"Type: Product", "Name: Kettle", "Price: 24.99", "Currency: USD"}},
        {"a breadcrumb list with a name gives lines",
         jsonLD(R"({"@graph":[{"@type":"BreadcrumbList","name":"Crumbs"}]})"),
         {"Type: BreadcrumbList", "Name: Crumbs"}},
        {"low price and a brand object",
         jsonLD(R"({"@type":"Product","brand":{"name":"Acme"},"offers":{"@type":"AggregateOffer","lowPrice":"10","highPrice":"20"}})"),
         {"Type: Product", "Brand: Acme", "Price: 10", "Name: Acme", "Type: AggregateOffer"}},
        {"@type as a list is joined and matched as one text",
         jsonLD(R"({"@type":["Thing","Product"],"sku":"A-1"})"), {"Type: Thing, Product", "SKU: A-1"}},
        {"numbers and ratings",
         jsonLD(R"({"@type":"Product","aggregateRating":{"ratingValue":4.5,"ratingCount":1200},"offers":{"price":100,"priceCurrency":"JPY","itemCondition":"New","seller":{"name":"Shop"}}})"),
         {"Type: Product", "Price: 100", "Currency: JPY", "Condition: New", "Seller: Shop", "Rating: 4.5",
          "Review Count: 1200", "Name: Shop"}},
        {"an object without a kind, name or description gives nothing",
         jsonLD(R"({"@type":"WebSite","url":"https://example.com"})"), {}},
        {"repeats differing in case or inner white space appear once",
         jsonLD(R"([{"@type":"Product","name":"Blue  Kettle"},{"@type":"Product","name":"blue kettle"}])"),
         {"Type: Product", "Name: Blue Kettle"}},
        {"string values are rendered", jsonLD(R"({"@type":"Article","headline":"Tom &amp; Jerry <b>live</b>"})"),
         {"Type: Article", "Headline: Tom & Jerry live"}},
        {"markup inside a JSON string does not cost the block",
         jsonLD(R"({"@type":"Product","description":"<p>Strong</p><p>and light</p>"})"),
         {"Type: Product", "Description: Strong", "and light"}},
        {"JSON-LD escaped as HTML", jsonLD(R"({&quot;@type&quot;:&quot;Product&quot;,&quot;name&quot;:&quot;Escaped&quot;})"),
         {"Type: Product", "Name: Escaped"}},
        {"malformed JSON-LD is skipped",
         jsonLD(R"({"@type":"Product","name":)") + jsonLD(R"({"@type":"Product","name":"Good"})"),
         {"Type: Product", "Name: Good"}},
        {"commerce meta tags after JSON-LD",
         jsonLD(R"({"@type":"Product","name":"Kettle"})")
             + R"(<meta property="og:site_name" content="Shop"><meta property="og:title" content="Kettle deal">
                  <meta name="description" content="Boils fast"><meta property="product:price:amount" content="5">
                  <meta property="product:price:currency" content="EUR"><meta property="product:availability" content="in stock">
                  <meta property="product:brand" content="Acme">)",
         {"Type: Product", "Name: Kettle", "Site: Shop", "Product Name: Kettle deal", "Description: Boils fast",
          "Price: 5", "Currency: EUR", "Availability: in stock", "Brand: Acme"}},
        {"site and description fall back to the second tag",
         R"(<meta name="application-name" content="App"><meta property="og:description" content="OG text">)",
         {"Site: App", "Description: OG text"}},
        {"a white-space site tag is present: no fallback, no line",
         R"(<meta property="og:site_name" content="  "><meta name="application-name" content="App">)", {}},
    };
    // Whole lists are compared, so the order counts too: lines from JSON-LD come before those from
    // meta tags, and a value that appears in both keeps its first place.
    for (const auto& c : cases)
        EXPECT_EQ(structuredLines(page(c.head)), c.lines) << c.name;
}

// A page can put megabytes into its title, description and structured data: each is kept only as long
// as a person reads, and so is the line that logs the fetch.
TEST_F(URLContentFetcherTest, LongFieldsAreCut)
{
    // 20000 times five bytes, less the trailing space, makes 99999 characters, far beyond each
    // limit checked below.
    const QByteArray longText = QByteArray("word ").repeated(20000).trimmed();
    QByteArray objects;
    // The running number keeps the 200 names apart, as lines that repeat an earlier one are
    // dropped and equal names would leave a single Name line.
    for (int i = 0; i < 200; ++i)
        objects += QByteArray(i ? "," : "") + R"({"@type":"Product","name":"Kettle )" + QByteArray::number(i) + R"(","description":")"
            + longText.left(2000) + R"("})";
    // The title and the description take about 100000 bytes each and the product descriptions
    // 400000 more, so the page holds some 600000 bytes against the 60000 units allowed for
    // rawText.
    const QByteArray body = page(R"(<meta property="og:title" content=")" + longText + R"(">)"
                                 + R"(<meta name="description" content=")" + longText + R"(">)" + jsonLD("[" + objects + "]"));
    LogCapture log;

    const std::optional<SmartSource> source = fetchPage(body);

    ASSERT_TRUE(source);
    const QStringList sections = source->rawText.split(QStringLiteral("\n\n"));
    // The title is cut to 200 characters, both in the source and in its section, while the Page
    // Description section keeps 1000. That limit applies to the value alone, without the label.
    const QString cutText = GraphemeText::truncated(QString::fromLatin1(longText), 200);
    EXPECT_EQ(source->title, cutText);
    EXPECT_TRUE(sections.contains(QStringLiteral("Page Title: ") + cutText));
    EXPECT_TRUE(sections.contains(QStringLiteral("Page Description: ")
                                  + GraphemeText::truncated(QString::fromLatin1(longText), 1000)));
    const QStringList lines = sectionLines(source->rawText, structuredHeading);
    ASSERT_GT(lines.size(), 10);
    // In a structured line the label counts towards the limit of 1000: "Description: " takes 13
    // characters, which leaves 987 for the text.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("Type: Product"), QStringLiteral("Name: Kettle 0"),
                                            QStringLiteral("Description: ")
                                                + GraphemeText::truncated(QString::fromLatin1(longText.left(2000)),
                                                                          1000 - QStringLiteral("Description: ").size())}));
    // Limits the section as a whole, on top of the limit for a single line. The count is in
    // user-perceived characters, while the size of rawText below is in UTF-16 units.
    EXPECT_LE(GraphemeText::count(lines.join(u'\n')), 24000);
    EXPECT_LT(source->rawText.size(), 60000);
    // Picks out the one line that reports the fetch, so that other lines in the log would not
    // upset the check of its length.
    const QStringList fetched = log.lines.filter(QStringLiteral("URLContentFetcher fetched: "));
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_LT(fetched.first().size(), 400);
}

TEST_F(URLContentFetcherTest, AtMostFiveReviewsOfAList)
{
    // Builds eight reviews whose ratings, i % 5 + 1, run 2, 3, 4, 5, 1, 2, 3, 4. The first five
    // differ from one another, so dropping repeated lines cannot bring the count of rating lines
    // below five.
    QByteArray reviews;
    for (int i = 1; i <= 8; ++i)
        reviews += (i > 1 ? "," : "") + QByteArray(R"({"reviewBody":"Review )") + QByteArray::number(i)
            + R"(","reviewRating":{"ratingValue":)" + QByteArray::number(i % 5 + 1) + "}}";
    const QStringList lines = structuredLines(page(jsonLD(R"({"@type":"Product","review":[)" + reviews + "]}")));

    // The anchor and the colon keep "Review Rating: " and "Review Count: " lines out of this list.
    const QStringList reviewLines = lines.filter(QRegularExpression(QStringLiteral("^Review: ")));
    EXPECT_EQ(reviewLines, (QStringList{"Review: Review 1", "Review: Review 2", "Review: Review 3", "Review: Review 4",
                                        "Review: Review 5"}));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Review Rating: "))).size(), 5);

    // A single review object counts as a list of one; "description" stands in for a missing body.
    EXPECT_EQ(structuredLines(page(jsonLD(R"({"@type":"Product","review":{"description":"Only one"}})"))),
              (QStringList{"Type: Product", "Review: Only one", "Description: Only one"}));
}

TEST_F(URLContentFetcherTest, VisibleTextLayout)
{
    // Block elements and table rows each start a new line, while the cells of a row are joined by
    // a space, so the table reads "x y" and then "z". Inside pre the line break is kept, but the
    // two spaces between x and y still become one.
    const struct {
        const char* name;
        QByteArray body;
        QString text;
    } cases[] = {
        {"blocks, paragraphs, lists, tables and breaks",
         "<h1>Head</h1><p>One</p><p>Two<br>Three</p><ul><li>A</li><li>B</li></ul>"
         "<table><tr><td>x</td><td>y</td></tr><tr><td>z</td></tr></table>",
         QStringLiteral("Head\nOne\nTwo\nThree\nA\nB\nx y\nz")},
        {"scripts, styles, templates and hidden elements are not text",
         "<p>Seen</p><script>var a = 1;</script><style>p{}</style><template>T</template><div hidden>H</div>"
         "<svg><text>S</text></svg><p>Too</p>",
         QStringLiteral("Seen\nToo")},
        {"white space collapses outside pre", "<p>a \n\t b</p><pre>x  y\nz</pre>", QStringLiteral("a b\nx y\nz")},
        {"character references", "<p>&lt;tag&gt; &amp; &eacute;&#x263A;</p>", QStringLiteral("<tag> & é☺")},
        // The stripped page keeps the title element's text.
        {"nothing rendered: the stripped page instead", "<noscript>Please enable JavaScript</noscript>",
         QStringLiteral("T Please enable JavaScript")},
    };
    for (const auto& c : cases) {
        const auto source = fetchPage(page("<title>T</title>", c.body));
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(visibleSection(source->rawText), c.text) << c.name;
    }
    // With no title element either, the stripped page that serves as a fallback has no text to
    // offer, and the section is then left out together with its heading.
    const auto empty = fetchPage("<html><body><script>only()</script></body></html>");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->rawText.contains(QStringLiteral("Visible page text:")));
}

TEST_F(URLContentFetcherTest, VisibleTextIsCutAt24000Characters)
{
    // Thumbs with a skin tone are one character of two code points each.
    const QString words = QStringLiteral("words👍🏽 ").repeated(5000);
    // One repeat is seven characters as a person counts them: five letters, the thumb with its
    // skin tone and a space. 5000 repeats make 35000, well over the limit.
    const auto source = fetchPage(page("<title>T</title>", "<p>" + words.toUtf8() + "</p>"));
    ASSERT_TRUE(source);
    const QString visible = visibleSection(source->rawText);
    // The cut falls inside a word: 3428 repeats take 23996 characters and the remaining four are
    // "word". There is no space at the end for trimming to remove, so the count is exactly 24000.
    EXPECT_EQ(GraphemeText::count(visible), 24000);
    EXPECT_EQ(visible, GraphemeText::prefix(words, 24000).trimmed());
}

TEST_F(URLContentFetcherTest, PlainTextBodyKeepsItsLines)
{
    // A text/plain body is not parsed as HTML, so "<b>" stays as typed and line breaks survive.
    // Only the run of three line breaks shrinks, to a single blank line.
    const auto source = fetchPage("first line\nsecond <b>line</b>\n\n\nthird", "text/plain; charset=utf-8");
    ASSERT_TRUE(source);
    EXPECT_EQ(visibleSection(source->rawText), QStringLiteral("first line\nsecond <b>line</b>\n\nthird"));
}

TEST_F(URLContentFetcherTest, RedirectsToWebAddressesAreFollowed)
{
    // The target is served first because the redirect has to name its address.
    const QByteArray target = pages.serve(HttpReply::html(page("<title>Moved here</title>")));
    const QByteArray path = pages.serve(HttpReply::redirect(pages.url(target), 301));

    const auto source = pages.fetch(path);

    ASSERT_TRUE(source);
    EXPECT_EQ(source->title, QStringLiteral("Moved here"));
    // The source keeps the address that was asked for, not the one the redirect led to, while its
    // title comes from the final page.
    EXPECT_EQ(source->sourceURL, pages.url(path).toString());
}

// The descriptors the process has open.
long openDescriptors()
{
    // Each entry of this directory is a link to something the process has open. QDir::System is
    // needed because sockets and pipes are not regular files and would otherwise be left out.
    // Listing the directory takes a descriptor itself, which is in every count alike and so
    // cancels out when two counts are compared.
    return long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// A fetch keeps no connection open once it is done: a chain of redirects across ten ports used to keep
// one for each, for two minutes.
TEST_F(URLContentFetcherTest, AFinishedFetchLeavesNoConnectionOpen)
{
    // Every server listens on a port of its own, so each hop needs a new connection and none can
    // be reused from the hop before.
    std::vector<std::unique_ptr<testsupport::FakeHttpServer>> servers;
    for (int i = 0; i < 10; ++i)
        servers.push_back(std::make_unique<testsupport::FakeHttpServer>(testsupport::FakeHttpServer::OwnThread));
    servers.back()->setReply("GET", "/hop", HttpReply::html(page("<title>At the end</title>")));
    // The last server is left out because it holds the page, which makes nine redirects, within
    // the ten a fetch may follow. Writing i + 1 < size() also avoids subtracting from an unsigned
    // size.
    for (size_t i = 0; i + 1 < servers.size(); ++i)
        servers[i]->setReply("GET", "/hop", HttpReply::redirect(servers[i + 1]->url(QStringLiteral("/hop"))));
    // A first fetch starts what every fetch shares (the network thread).
    ASSERT_TRUE(fetchPage(page("<title>First</title>")));
    // The condition is never true, so this simply waits 300 ms, giving the first fetch time to
    // close its own connection before the count is taken.
    testsupport::waitUntil([] { return false; }, 300ms);
    // Counted only after the servers are up, because their listening sockets are descriptors of
    // this process too.
    const long before = openDescriptors();

    // Calls the fetcher itself because the address belongs to one of the servers made here, not to
    // the fixture's own. The descriptor budget and the work pool are still the fixture's.
    const auto source = QCoro::waitFor(URLContentFetcher::fetchSmartSource(servers.front()->url(QStringLiteral("/hop")),
                                                                           pages.descriptors, pages.pool));

    ASSERT_TRUE(source);
    EXPECT_EQ(source->title, QStringLiteral("At the end"));
    // Polls for up to three seconds, since the sockets may close a little after the result is
    // there. Fewer descriptors than before are fine; only one left over counts as a failure.
    EXPECT_TRUE(testsupport::waitUntil([&] { return openDescriptors() <= before; }, 3s))
        << openDescriptors() << " open, " << before << " before";
}

// A fetch that finds no room for its connection fails alone, with a log line.
TEST_F(URLContentFetcherTest, AFetchWithoutRoomForItsConnectionFails)
{
    // Handed to this one fetch in place of pages.descriptors, so the fixture's own budget is not
    // touched.
    platform::DescriptorBudget full(1000000000);
    LogCapture log;

    const auto source = QCoro::waitFor(URLContentFetcher::fetchSmartSource(pages.url(pages.serve(HttpReply::html("<title>T</title>"))), full, pages.pool));

    EXPECT_EQ(source, std::nullopt);
    ASSERT_EQ(log.lines.size(), 1);
    // Only the start of the line is compared, up to the opening bracket; the detail inside it is
    // left open.
    EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("URLContentFetcher failed: no file descriptor is free for the page (")))
        << log.lines.first().toStdString();
    // The page is served and could be reached, so a count of zero shows that the fetch gave up
    // before sending a request.
    EXPECT_EQ(pages.server.requestCount(), 0);
}

TEST_F(URLContentFetcherTest, UpToTenRedirectsAreFollowed)
{
    // http -> https -> www and the like: every hop a redirect of its own.
    QByteArray path = pages.serve(HttpReply::html(page("<title>At the end</title>")));
    // The five redirect statuses, each twice, which makes exactly the ten hops that are allowed.
    const QList<int> statuses{301, 302, 303, 307, 308, 301, 302, 303, 307, 308};
    // Builds the chain from its end: each new path redirects to the one before, so after the loop
    // path is the entry point and lies ten redirects from the page.
    for (const int status : statuses)
        path = pages.serve(HttpReply::redirect(pages.url(path), status));

    const auto source = pages.fetch(path);

    ASSERT_TRUE(source);
    EXPECT_EQ(source->title, QStringLiteral("At the end"));
    EXPECT_EQ(source->sourceURL, pages.url(path).toString());

    // Starts only after the successful fetch, so that the line logged for that one is not in the
    // list compared below.
    LogCapture log;
    // Puts an eleventh redirect in front of the chain that has just worked, so the limit is the
    // only thing that can make this fetch fail.
    const QByteArray oneMore = pages.serve(HttpReply::redirect(pages.url(path), 302));
    EXPECT_EQ(pages.fetch(oneMore), std::nullopt);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("URLContentFetcher failed: more than 10 redirects")});
}

TEST_F(URLContentFetcherTest, FailuresGiveNoSourceAndOneLine)
{
    // The limits are small enough to be reached quickly and are set so that each case meets one of
    // them. The transfer timeout is shorter than the overall one, so a server that stops sending
    // runs into it first, while one that keeps sending slowly runs into the overall limit.
    PageFetchLimits tight;
    tight.maxBodyBytes = 1000;
    tight.overallTimeout = 300ms;
    tight.transferTimeout = 200ms;
    const QByteArray large(5000, 'x');
    // The 5000 byte body is over the cap in two ways: with its length announced, and in chunks,
    // where the size shows only as the data arrives. The dripping body has 900 bytes, under the
    // cap of 1000, and its pauses of 50 ms stay below the transfer timeout of 200 ms, so only the
    // overall limit of 300 ms can end it.
    const struct {
        const char* name;
        HttpReply reply;
        QString line;
    } cases[] = {
        {"304", HttpReply::withStatus(304), nonSuccessLine},
        {"404", HttpReply::withStatus(404, page("<title>Not found</title>")), nonSuccessLine},
        {"500", HttpReply::withStatus(500, "oops"), nonSuccessLine},
        // Not followed: the fetch ends at the redirect itself.
        {"redirect to a file address", HttpReply::redirect(QByteArray("file:///etc/passwd")), nonSuccessLine},
        {"redirect to a file transfer address", HttpReply::redirect(QByteArray("ftp://127.0.0.1/x.html"), 307),
         nonSuccessLine},
        {"PDF body", HttpReply::ok("%PDF-1.7", "application/pdf"),
         QStringLiteral("URLContentFetcher failed: not a web page (application/pdf)")},
        {"image body", HttpReply::ok("GIF89a", "image/gif"),
         QStringLiteral("URLContentFetcher failed: not a web page (image/gif)")},
        {"body over the cap, announced", HttpReply::html(large),
         QStringLiteral("URLContentFetcher failed: the page is larger than 1000 bytes")},
        {"body over the cap, chunked", HttpReply::html(large).sendChunked(),
         QStringLiteral("URLContentFetcher failed: the page is larger than 1000 bytes")},
        {"a server that drips", HttpReply::html(QByteArray(900, 'x')).drip(1, 50ms),
         QStringLiteral("URLContentFetcher failed: the page took longer than 0.3 s")},
    };
    for (const auto& c : cases) {
        const QByteArray path = pages.serve(c.reply);
        // A new capture for each case, so the comparison with a one-line list proves that each
        // failure logs its line once and nothing more.
        LogCapture log;
        EXPECT_EQ(pages.fetch(path, tight), std::nullopt) << c.name;
        EXPECT_EQ(log.lines, QStringList{c.line}) << c.name;
    }
}

TEST_F(URLContentFetcherTest, TransportFailuresGiveTheErrorLine)
{
    // Only the transfer timeout is shortened, to end the silent case soon; the other limits keep
    // their defaults.
    PageFetchLimits tight;
    tight.transferTimeout = 200ms;
    const struct {
        const char* name;
        HttpReply reply;
    } cases[] = {
        {"silent server", HttpReply::hanging()},
        {"dropped connection", HttpReply::dropped()},
    };
    for (const auto& c : cases) {
        const QByteArray path = pages.serve(c.reply);
        LogCapture log;
        EXPECT_EQ(pages.fetch(path, tight), std::nullopt) << c.name;
        ASSERT_EQ(log.lines.size(), 1) << c.name;
        // The rest of the line is the error of the network layer, whose wording is not fixed here.
        // It only has to differ from the non-2xx line, as no status was ever received.
        EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("URLContentFetcher failed: "))) << c.name;
        EXPECT_NE(log.lines.first(), nonSuccessLine) << c.name;
    }
}

TEST_F(URLContentFetcherTest, OnlyWebAddressesAreFetched)
{
    // The address is given to the fetcher directly, since the page server only hands out its own.
    // The refusal depends on the scheme, and the log line says so instead of reporting a file or
    // network error.
    LogCapture log;
    EXPECT_EQ(QCoro::waitFor(URLContentFetcher::fetchSmartSource(QUrl(QStringLiteral("file:///etc/passwd")), pages.descriptors,
                                                                 pages.pool)),
              std::nullopt);
    EXPECT_EQ(log.lines,
              QStringList{QStringLiteral("URLContentFetcher failed: only http and https addresses are fetched")});
}

// Fills in only the id and the three fields that the cases below vary. The address is optional
// because a source may carry it in its text alone.
SmartSource storedSource(SmartSourceType type, const QString& rawText, std::optional<QString> address)
{
    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = type;
    source.rawText = rawText;
    source.sourceURL = std::move(address);
    return source;
}

TEST(URLContentFetcherSourceTest, WhichSourcesNeedAFetch)
{
    const QString address = QStringLiteral("https://example.com/item");
    // Text of a source whose page is still to be fetched: it has the address line but no "Page
    // Title:" section.
    const QString placeholder =
        QStringLiteral("Source URL: https://example.com/item\n\nURL content has not been fetched yet.");
    // What marks a page as fetched is the title label, in any case, as "PAGE TITLE: Item" shows;
    // the sentence about not being fetched decides nothing, since texts without it also need a
    // fetch. The address comes from sourceURL unless that is missing or blank, and otherwise from
    // the first "Source URL:" line that holds a usable address, whatever its case or surrounding
    // spaces.
    const struct {
        const char* name;
        SmartSource source;
        bool needsFetch;
        std::optional<QUrl> fetchURL;
    } cases[] = {
        {"a placeholder", storedSource(SmartSourceType::url, placeholder, address), true, QUrl(address)},
        {"a fetched page", storedSource(SmartSourceType::url, placeholder + QStringLiteral("\n\nPAGE TITLE: Item"), address),
         false, QUrl(address)},
        {"a text source", storedSource(SmartSourceType::text, placeholder, address), false, QUrl(address)},
        {"the address from the text", storedSource(SmartSourceType::url, QStringLiteral("intro\n  source URL:  https://example.com/b \nmore"), std::nullopt),
         true, QUrl(QStringLiteral("https://example.com/b"))},
        {"a blank sourceURL gives way to the text", storedSource(SmartSourceType::url, placeholder, QStringLiteral("  ")),
         true, QUrl(address)},
        {"an unparsable address in the text is passed over",
         storedSource(SmartSourceType::url, QStringLiteral("Source URL: not an address\nSource URL: https://example.com/c"), std::nullopt),
         true, QUrl(QStringLiteral("https://example.com/c"))},
        {"no address anywhere", storedSource(SmartSourceType::url, QStringLiteral("just text"), std::nullopt), false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The two answers are checked apart because they can differ: a text source or a page
        // already fetched still has an address, yet needs no fetch. Without any address there is
        // nothing to fetch, even for a source of type url.
        EXPECT_EQ(URLContentFetcher::needsFetch(c.source), c.needsFetch) << c.name;
        EXPECT_EQ(URLContentFetcher::fetchURL(c.source), c.fetchURL) << c.name;
    }
}

} // namespace
