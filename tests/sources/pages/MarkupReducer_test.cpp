#include "sources/pages/MarkupReducer.h"

#include "sources/pages/HTMLText.h"
#include "support/QtTestPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// How deep the parser nests the markup's elements.
int parsedDepth(const std::string& html)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    int deepest = 0;
    std::vector<std::pair<const GumboNode*, int>> pending{{output->document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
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

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(MarkupReducerTest, TheParserNeverNestsFarPastTheBound)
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
    };
    for (const auto& shape : shapes) {
        EXPECT_GT(parsedDepth(shape.html), 4 * MarkupReducer::maxDepth) << shape.name << ": the shape itself nests deep";
        EXPECT_LE(parsedDepth(MarkupReducer::reduce(shape.html)), MarkupReducer::maxDepth + 16) << shape.name;
    }
}

TEST(MarkupReducerTest, OnlyWhatTheTextNeedsIsKept)
{
    const struct {
        const char* name;
        std::string html;
        std::string reduced;
    } cases[] = {
        {"attributes but hidden", R"(<div class="a" hidden data-x='>'>x</div>)", "<div hidden>x</div>"},
        {"scripts, styles and comments", "<p>a<script>if (a<b) {}</script><style>p{}</style><!-- c --></p>", "<p>a</p>"},
        {"the doctype", "<!DOCTYPE html><p>a", "<!DOCTYPE html><p>a"},
        {"text of title and textarea as written", "<title><b>t</b></title><textarea><i>x</i></textarea>",
         "<title><b>t</b></title><textarea><i>x</i></textarea>"},
        {"end tags the parser would ignore", "<div>a</span></div></div>", "<div>a</div>"},
        {"but </p> and </br>, which add elements", "a</p>b</br>", "a</p>b</br>"},
        {"a tag cut off by the end", "<p>a<div class=\"x", "<p>a"},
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
        html += QStringLiteral("<li>item %1<p>para %1<table><tr><td>a%1<td>b%1<tr><td>c%1</table>").arg(i);
        items += QStringLiteral("item %1\npara %1\na%1 b%1\nc%1").arg(i);
    }
    EXPECT_EQ(HTMLText::visibleText(html, 1000000), items.join(u'\n'));
}

TEST(MarkupReducerTest, DeepNestingKeepsItsTextButNotItsLines)
{
    const QString html = QStringLiteral("<div>a").repeated(5000) + QStringLiteral("end");
    const QString text = HTMLText::visibleText(html, 1000000);
    EXPECT_TRUE(text.startsWith(QStringLiteral("a\na\na\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("aaaend")));
    EXPECT_EQ(text.count(u'a'), 5000);
}

} // namespace
