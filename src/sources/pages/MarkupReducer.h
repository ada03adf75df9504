#pragma once

#include "sources/pages/WorkBudget.h"

#include <string>
#include <string_view>

// Reduces a page's HTML to what its visible text needs, so that the HTML parser's work stays linear in
// the page: scripts, styles, templates and comments are dropped, and so is every attribute but `hidden`
// (the parser compares a tag's attributes with each other); and a start tag that would nest elements
// deeper than `maxDepth`, or come past `maxElements`, is dropped (its text stays), since the parser's
// work per tag grows with the depth, and its memory with the elements.
//
// The depth is followed with a small model of the HTML tree builder: the elements that end tags and
// start tags close, the table parts the parser adds, and the formatting elements (b, i, a, ...) it
// opens again after they were closed by another element. Where the model cannot tell, it assumes the
// deeper tree, so the parser never nests much deeper than `maxDepth`.
class MarkupReducer {
public:
    MarkupReducer() = delete;

    // Browsers stop nesting at about this depth too; real pages stay far below it.
    static constexpr int maxDepth = 256;
    // The parser's tree costs a few hundred bytes per element: start tags past this many are dropped
    // too. Real pages hold a few thousand.
    static constexpr int maxElements = 100000;

    // Checks the budget now and then.
    static std::string reduce(std::string_view html, const WorkBudget& budget = WorkBudget::unlimited());
};
