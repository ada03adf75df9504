/*
 * Feeds short HTML strings to PageMarkup and compares what metaContent, extractTitle and
 * jsonLDScripts find with what a browser would take as real tags. Each PageMarkup is built from
 * UTF-8 bytes with an unlimited WorkBudget, so an answer here depends on the markup alone and not
 * on the time spent reading it.
 */
#include "sources/pages/PageMarkup.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PageMarkupTest, OnlyTagsABrowserSeesCount)
{
    // An expected std::nullopt means the lookup finds nothing, which differs from finding an empty
    // string: the unclosed "<title>Open" must not give "Open".
    const struct {
        const char* name;
        QString html;
        std::optional<QString> ogTitle;
        std::optional<QString> title;
    } cases[] = {
        {"a meta tag inside a script",
         R"(<script>var s = '<meta property="og:title" content="Script">';</script><meta property="og:title" content="Real">)",
         QStringLiteral("Real"), std::nullopt},
        {"a meta tag inside a comment",
         R"(<!-- <meta property="og:title" content="Old"> --><meta property="og:title" content="New">)", QStringLiteral("New"),
         std::nullopt},
        {"a quoted value holding '>'", R"(<meta content="a > b" property="og:title">)", QStringLiteral("a > b"),
         std::nullopt},
        {"unquoted values", "<meta property=og:title content=Plain>", QStringLiteral("Plain"), std::nullopt},
        {"a meta tag that never ends", R"(<meta property="og:title" content="First"><title>T</title><meta )",
         QStringLiteral("First"), QStringLiteral("T")},
        {"many that never end", "<title>meta</title>" + QStringLiteral("<meta ").repeated(20000), std::nullopt,
         QStringLiteral("meta")},
        {"an end tag in another case, with a space", "<TITLE>Upper</TITLE ><title>Second</title>", std::nullopt,
         QStringLiteral("Upper")},
        {"the title's text runs to its end tag", "<title>a <b>bold</b> move</title>", std::nullopt,
         QStringLiteral("a bold move")},
        {"a title never closed", "<title>Open", std::nullopt, std::nullopt},
        {"many titles never closed", QStringLiteral("<title>").repeated(20000), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const PageMarkup markup(c.html.toUtf8(), WorkBudget::unlimited());
        EXPECT_EQ(markup.metaContent(QStringLiteral("og:title")), c.ogTitle) << c.name;
        EXPECT_EQ(markup.extractTitle(), c.title) << c.name;
    }
}

TEST(PageMarkupTest, JsonLDScriptsAreTheClosedOnesOfThatType)
{
    // Five scripts share one text. Objects a and c are taken, though the type of a is in capitals
    // and single quotes and c ends in "</SCRIPT>". Object b has another type, d sits in a comment,
    // and e has no end tag.
    const PageMarkup markup(QStringLiteral(R"(<script type='APPLICATION/LD+JSON'>{"a":1}</script>
<script type="text/javascript">{"b":2}</script><script type="application/ld+json">{"c":3}</SCRIPT>
<!-- <script type="application/ld+json">{"d":4}</script> --><script type="application/ld+json">{"e":5})").toUtf8(),
                            WorkBudget::unlimited());

    EXPECT_EQ(markup.jsonLDScripts(), (QStringList{R"({"a":1})", R"({"c":3})"}));
}

} // namespace
