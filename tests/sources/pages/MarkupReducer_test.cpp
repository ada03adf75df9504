/*
 * Holds the reduced form of a page's markup to fixed bounds on nesting and on the number of
 * elements, as Gumbo itself parses it. The bound tests take markup that makes the parser nest deep
 * or add elements by itself, reduce it, and measure the tree built from the result. The other
 * tests compare the reduced markup exactly, or look at the visible text of whole pages, to show
 * what a reader still gets.
 */
#include "sources/pages/MarkupReducer.h"

#include "sources/pages/HTMLText.h"
#include "support/QtTestPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// How deep the parser nests the markup's elements.
int parsedDepth(const std::string& html)
{
    // Gumbo's nodes point back into this buffer, so the string must stay alive until the tree is
    // destroyed.
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    int deepest = 0;
    // An explicit stack stands in for recursion, which the thousands of levels in these trees
    // could exhaust. The document has depth 0, html 1 and body 2, so the first element inside the
    // body has depth 3.
    std::vector<std::pair<const GumboNode*, int>> pending{{output->document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        // The document node and the elements keep their children in different members of a union,
        // so the node's type decides which one may be read.
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE)
                pending.push_back({child, depth + 1});
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return deepest;
}

// How many elements the parser makes of the markup.
int parsedElements(const std::string& html)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    int elements = 0;
    std::vector<const GumboNode*> pending{output->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
                // The document itself is not counted, but html, head and body are, so an empty
                // page already gives 3.
                ++elements;
                pending.push_back(child);
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return elements;
}

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(MarkupReducerTest, TheParserNeverNestsPastTheBound)
{
    // Shapes that make the parser nest deeper at each repeat, each in its own way: start tags it never
    // sees closed, end tags it ignores, elements it adds or opens again by itself.
    const struct {
        const char* name;
        std::string html;
    } shapes[] = {
        {"unclosed blocks", repeated("<div>x", 3000)},
        {"unclosed inline elements", repeated("<span>", 3000)},
        {"nested tables", repeated("<table><tr><td>", 1500)},
        {"tables without rows", repeated("<table><td>", 1500)},
        {"formatting closed by blocks", repeated("<div><b></div>x", 3000)},
        {"formatting across tables", repeated("<b><table><td></b>", 1500)},
        {"anchors around blocks", repeated("<a><div>", 3000)},
        {"list items across lists", repeated("<li><ul></li>", 3000)},
        {"definitions across lists", repeated("<dl><dd>", 3000)},
        {"inline end tags across blocks", repeated("<span><div></span>", 3000)},
        {"headings in blocks", repeated("<h1><div><h2>", 3000)},
        {"forms around blocks", repeated("<form><div></form>", 3000)},
        {"self-closing tags in foreign objects", "<svg><foreignObject>" + repeated("<div/>", 3000)},
        {"custom elements", repeated("<x-a><x-b>", 3000)},
        {"attributes that differ", repeated("<div><b class=c id=", 1) + repeated("1></div>x<div><b id=2></div>x", 1500)},
        {"tables in MathML", repeated("<math><tr><mi><math><table>", 400)},
        {"list items in MathML", repeated("<ul><math><li/><mi><li><ul>", 600)},
    };
    for (const auto& shape : shapes) {
        // Without this check a shape the parser happens to keep flat would pass the next
        // expectation and prove nothing.
        EXPECT_GT(parsedDepth(shape.html), 4 * MarkupReducer::maxDepth) << shape.name << ": the shape itself nests deep";
        // Within the bound, under the document's html and body.
        EXPECT_LE(parsedDepth(MarkupReducer::reduce(shape.html)), MarkupReducer::maxDepth + 2) << shape.name;
    }
}

// Random tag soup of the elements the parser treats each in its own way: whatever their order, the
// reduced markup never nests past the bound.
TEST(MarkupReducerTest, NoTagSoupNestsFarPastTheBound)
{
    const std::vector<std::string> names{
        "html", "head", "body", "div", "p", "span", "b", "i", "a", "nobr", "font", "table", "tbody", "thead", "tr",
        "td", "th", "caption", "colgroup", "col", "ul", "ol", "li", "dl", "dd", "dt", "h1", "h2", "form", "button",
        "select", "option", "optgroup", "math", "mi", "mo", "mtext", "annotation-xml", "svg", "foreignObject",
        "desc", "title", "template", "frameset", "frame", "applet", "object", "marquee", "pre", "textarea", "xmp",
        "iframe", "noscript", "br", "hr", "img", "input", "x-a", "section", "center", "label", "em", "rt", "ruby"};
    // The fixed seed gives the same sequence on each run, so a failing round number is enough to
    // find its markup again.
    std::mt19937 random(20261217);
    for (int round = 0; round < 300; ++round) {
        // A few names per round, so that their patterns repeat.
        std::vector<std::string> few;
        // The count is drawn once and lies between 3 and 6; a name may be picked twice, which
        // leaves fewer distinct ones.
        for (size_t i = 0, count = 3 + random() % 4; i < count; ++i)
            few.push_back(names[random() % names.size()]);
        std::string html;
        for (int token = 0; token < 4000; ++token) {
            const std::string& name = few[random() % few.size()];
            // Of eight values, five give a start tag, two an end tag and one a self-closing tag:
            // about 2500, 1000 and 500 of the 4000 tokens. Openings outnumber endings, so nesting
            // has room to grow.
            switch (random() % 8) {
            case 0:
            case 1:
                html += "</" + name + ">";
                break;
            case 2:
                html += "<" + name + "/>";
                break;
            case 3:
                // Text makes the parser open pending formatting elements again, so the start tag
                // added next can land inside them.
                html += "x";
                [[fallthrough]];
            default:
                html += "<" + name + ">";
            }
        }
        // Hides the vector of element names until the round ends, and only spells out this round's
        // picks for the failure message.
        std::string names;
        for (const std::string& name : few)
            names += name + ' ';
        ASSERT_LE(parsedDepth(MarkupReducer::reduce(html)), MarkupReducer::maxDepth + 2) << "round " << round << ": " << names;
    }
}

TEST(MarkupReducerTest, NoMarkupMakesMoreElementsThanTheBound)
{
    // End tags the parser makes elements of, elements whose content it reads as text, and elements it
    // adds or opens again by itself.
    const int count = MarkupReducer::maxElements + 20000;
    // Each repeat makes at least one element, so a count 20000 above the bound is sure to pass it.
    // An end tag for a paragraph that is not open makes an empty paragraph, and a br end tag
    // becomes a line break.
    const struct {
        const char* name;
        std::string html;
    } shapes[] = {
        {"paragraph end tags", "<body>" + repeated("</p>", count)},
        {"line break end tags", "<body>" + repeated("</br>", count)},
        {"xmp elements", repeated("<xmp>x</xmp>", count)},
        {"text areas", repeated("<textarea>x</textarea>", count)},
        {"inline frames", repeated("<iframe>x</iframe>", count)},
        {"titles in the body", "<body>" + repeated("<title>x</title>", count)},
        {"formatting opened again", "<b><i><u>" + repeated("<p>x</p>", count)},
        {"implied table rows", "<table>" + repeated("<td>", count)},
    };
    for (const auto& shape : shapes) {
        EXPECT_GT(parsedElements(shape.html), MarkupReducer::maxElements) << shape.name << ": the shape itself makes many";
        EXPECT_LE(parsedElements(MarkupReducer::reduce(shape.html)), MarkupReducer::maxElements + 3) << shape.name;
    }
}

TEST(MarkupReducerTest, OnlyWhatTheTextNeedsIsKeptAsPlainElements)
{
    // Tables and rows become div, which starts a line, and cells become span, which does not. Once
    // the b element is dropped, the less-than sign stands right before the next text, where it
    // could open a tag, so it is escaped. The parser does not decode the content of xmp, which
    // therefore stays as written.
    const struct {
        const char* name;
        std::string html;
        std::string reduced;
    } cases[] = {
        {"blocks, cells, line breaks and preformatted elements",
         "<!DOCTYPE html><ul><li>a<li>b</ul><table><tr><td>c<td>d</table>x<br>y<pre>z</pre>",
         "<div><div>a</div><div>b</div></div><div><div><span>c</span><span>d</span></div></div>x<br>y<pre>z</pre>"},
        {"inline elements and attributes", R"(<p class="x"><b>bold</b> <a href="/">link</a></p>)", "<div>bold link</div>"},
        {"hidden and unseen elements, scripts, styles and comments",
         "<p>a<span hidden>h</span><script>if (a<b) {}</script><style>p{}</style><!-- c --><select><option>o</select>"
         "<svg><text>s</text></svg></p>",
         "<div>a</div>"},
        {"the head", "<head><title>t</title><meta charset=utf-8></head><body>b", "b"},
        {"content read as text, as written", "<textarea><i>x</i></textarea><xmp>&amp;</xmp>",
         "<textarea><i>x</i></textarea><xmp>&amp;</xmp>"},
        {"end tags that make elements", "a</p>b</br>", "a<div></div>b<br>"},
        {"a less-than sign that ends a text", "1 <<b>2</b>", "1 &lt;2"},
        {"a tag cut off by the end", "<p>a<div class=\"x", "<div>a</div>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkupReducer::reduce(c.html), c.reduced) << c.name;
}

TEST(MarkupReducerTest, EverydayUnclosedElementsKeepTheirLines)
{
    // Pages leave list items, paragraphs, cells and rows open by the thousand: these close each other,
    // so nothing is flattened and every one keeps its line.
    QString html = QStringLiteral("<ul>");
    QStringList items;
    for (int i = 0; i < 2000; ++i) {
        // The call to arg fills each %1 in the string with the same number. Item 7 gives four
        // lines: item 7, para 7, a7 b7 and c7; the second tr closes the cell and row before it.
        html += QStringLiteral("<li>item %1<p>para %1<table><tr><td>a%1<td>b%1<tr><td>c%1</table>").arg(i);
        items += QStringLiteral("item %1\npara %1\na%1 b%1\nc%1").arg(i);
    }
    EXPECT_EQ(HTMLText::visibleText(html.toUtf8(), 1000000, WorkBudget::unlimited()), items.join(u'\n'));
}

TEST(MarkupReducerTest, DeepNestingKeepsItsTextButNotItsLines)
{
    const QString html = QStringLiteral("<div>a").repeated(5000) + QStringLiteral("end");
    const QString text = HTMLText::visibleText(html.toUtf8(), 1000000, WorkBudget::unlimited());
    // Near the top each div still starts a line. Past the bound the divs are dropped and their
    // letters run together, which gives the ending checked next.
    EXPECT_TRUE(text.startsWith(QStringLiteral("a\na\na\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("aaaend")));
    // The word end holds no a, so 5000 means that no repeat lost its text.
    EXPECT_EQ(text.count(u'a'), 5000);
}

} // namespace
