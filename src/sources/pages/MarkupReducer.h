#pragma once

#include "sources/pages/WorkBudget.h"

#include <string>
#include <string_view>

// Reduces a page's HTML to the plain markup its visible text needs, so that the HTML parser's work and
// memory stay linear in the page and bounded: blocks as <div>, table cells as <span>, preformatted
// elements as <pre>, line breaks as <br>, each closed by its own end tag, and the text that is seen
// (not that of scripts, styles, templates, comments, the head, hidden or unseen elements, nor SVG's).
// The parser nests that markup exactly as written, so it never makes more than `maxElements` elements
// nor nests them deeper than `maxDepth` (past those, the text flows on in the elements open), whatever
// the page.
//
// Which elements the page's markup opens and closes is followed with a small model of the HTML tree
// builder: the elements that end tags and start tags close, the table parts the parser adds, the
// formatting elements (b, i, a, ...) it opens again after they were closed by another element, and
// foreign (SVG and MathML) content. Where the model errs, the text keeps its characters and only its line
// breaks may differ from a browser's; a start tag that would nest the model deeper than `maxDepth` is
// dropped, its text kept.
class MarkupReducer {
public:
    MarkupReducer() = delete;

    // Browsers stop nesting at about this depth too; real pages stay far below it.
    static constexpr int maxDepth = 256;
    // The parser's tree costs a few hundred bytes per element. Real pages hold a few thousand.
    static constexpr int maxElements = 100000;

    // Checks the budget now and then.
    static std::string reduce(std::string_view html, const WorkBudget& budget = WorkBudget::unlimited());
};
