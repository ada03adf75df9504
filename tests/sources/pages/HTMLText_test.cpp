/*
 * Checks the plain text made from HTML, both for short decoded snippets and for whole UTF-8 pages
 * with a limit on the text's length. Tables of markup and expected text pin entities, whitespace,
 * line breaks and content that must not show. Both calls take a work budget and throw once it is
 * spent; tests about other things pass an unlimited one.
 */
#include "sources/pages/HTMLText.h"

#include "common/GraphemeText.h"
#include "support/QtTestPrinters.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

TEST(HTMLTextTest, DecodedSnippets)
{
    // HTML reads numeric references from 0x80 to 0x9F as windows-1252, so 0x80 gives the euro
    // sign, and it lets old names such as amp stand without a semicolon. Runs of ordinary
    // whitespace fold to one space and go at the ends, but a no-break space stays.
    const struct {
        QString snippet;
        QString text;
    } cases[] = {
        {QStringLiteral("Tom &amp; Jerry"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("&lt;b&gt; &quot;x&quot; &#39;y&apos;"), QStringLiteral("<b> \"x\" 'y'")},
        {QStringLiteral("&nbsp;x"), QStringLiteral("\u00a0x")},
        {QStringLiteral("a & b"), QStringLiteral("a & b")},
        {QStringLiteral("&eacute;t&eacute; &#x263A; &#9731;"), QStringLiteral("été ☺ ☃")},
        {QStringLiteral("fish &amp chips"), QStringLiteral("fish & chips")},
        {QStringLiteral("&#x80;5"), QStringLiteral("€5")},
        {QStringLiteral("  spaced \n\t out  "), QStringLiteral("spaced out")},
        {QStringLiteral("<b>bold</b> &amp; <i>it</i>"), QStringLiteral("bold & it")},
        {QStringLiteral("line<br>break"), QStringLiteral("line\nbreak")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLText::decoded(c.snippet, WorkBudget::unlimited()), c.text) << c.snippet.toStdString();
}

// Rendering a value runs under the page's budget like the rest of its reading.
TEST(HTMLTextTest, RenderingStopsOnceTheBudgetIsSpent)
{
    const std::atomic<bool> calledOff = true;
    // The flag is already set, so the budget counts as spent at once and the 60 seconds play no
    // part.
    const WorkBudget spent(std::chrono::seconds(60), &calledOff);
    const QString markup = QStringLiteral("<b>bold</b> ").repeated(10000);

    EXPECT_THROW(HTMLText::decoded(markup, spent), WorkBudget::Exceeded);
    EXPECT_THROW(HTMLText::visibleText(markup.toUtf8(), 24000, spent), WorkBudget::Exceeded);
    EXPECT_EQ(HTMLText::decoded(QStringLiteral("<b>bold</b>"), WorkBudget::unlimited()), QStringLiteral("bold"));
}

TEST(HTMLTextTest, ScriptsStylesAndCommentsAreNeverText)
{
    // A digit cannot start a tag name, so the less-than sign before the 3 stays text. An unclosed
    // script takes in the rest of the page, so the b after it is lost.
    const struct {
        const char* name;
        QString html;
        QString text;
    } cases[] = {
        {"a comment holding a script", QStringLiteral("<p>a</p><!-- <script> --><p>b</p>"), QStringLiteral("a\nb")},
        {"an attribute holding tags", QStringLiteral(R"(<p title="x > <script>">a</p><p>b</p>)"), QStringLiteral("a\nb")},
        {"an element whose name starts like script", QStringLiteral("<scripty>shown</scripty>"), QStringLiteral("shown")},
        {"upper case tags", QStringLiteral("<SCRIPT type=text/javascript>x()</SCRIPT >a"), QStringLiteral("a")},
        {"a style holding markup", QStringLiteral("<style>p::before{content:'</p>'}</style><p>a</p>"), QStringLiteral("a")},
        {"a script never closed", QStringLiteral("<p>a</p><script>never(); <p>b</p>"), QStringLiteral("a")},
        {"a lone less-than sign", QStringLiteral("<p>1 < 2 <3</p>"), QStringLiteral("1 < 2 <3")},
        {"doctype and processing instruction", QStringLiteral("<!DOCTYPE html><?xml x?><p>a</p>"), QStringLiteral("a")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLText::visibleText(c.html.toUtf8(), 24000, WorkBudget::unlimited()), c.text) << c.name;
}

TEST(HTMLTextTest, LongPageIsCutAsTheWholePageWouldBe)
{
    // Markup without text well past the first piece the parser reads, then rows of a table in blocks.
    QString html = QStringLiteral("<html><head><script>") + QStringLiteral("var x = '<p>';").repeated(60000)
        + QStringLiteral("</script></head><body>") + QStringLiteral("<span class=\"spacer\"></span>").repeated(60000);
    // About 2.5 million characters without text come before the first row. Each row then gives one
    // line, its cells parted by a space: row 7 becomes r7, a space and an ampersand.
    QString expected;
    for (int row = 0; row < 40000; ++row) {
        html += QStringLiteral("<div><table><tr><td>r%1</td><td>&amp;</td></tr></table></div>").arg(row);
        expected += QStringLiteral("r%1 &\n").arg(row);
    }
    const QString visible = HTMLText::visibleText(html.toUtf8(), 24000, WorkBudget::unlimited());
    // The limit is reached inside row 3138 of 40000, so reading may stop early, but the result
    // must equal the full text cut at the same place.
    EXPECT_EQ(visible, GraphemeText::prefix(expected, 24000));
}

} // namespace
