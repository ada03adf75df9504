#pragma once

#include "sources/pages/WorkBudget.h"

#include <QString>

// Plain text out of HTML, through an HTML5 parser: what a reader sees of a page, and the text of an
// HTML snippet with its character references resolved. Safe to use on any thread.
class HTMLText {
public:
    HTMLText() = delete;

    // The page's visible text, normalised as Smart Source text and cut to its first `maxCharacters`
    // characters: the document head, scripts, styles, templates, SVG and hidden elements are left out;
    // paragraphs, headings, blocks, list items, table rows and line breaks start new lines, table cells
    // are set apart by a space. Only as much of a long page is parsed as the cut needs. Nesting deeper
    // than the parser is given (see MarkupReducer) loses its line breaks, not its text; markup that
    // still keeps the parser busy far longer than its size warrants gives the stripped text instead.
    static QString visibleText(const QString& html, qsizetype maxCharacters,
                               const WorkBudget& budget = WorkBudget::unlimited());

    // The text of an HTML snippet as rendered: markup dropped, character references resolved, runs of
    // white space collapsed.
    static QString decoded(const QString& snippet);

    // A cruder fallback without a parser: scripts, styles, SVG and then every tag replaced by a space,
    // and every run of white space by one space. Character references stay as written.
    static QString stripped(const QString& html);
};
