#pragma once

#include "sources/pages/WorkBudget.h"

#include <QByteArrayView>
#include <QString>

// Plain text out of HTML, through an HTML5 parser: what a reader sees of a page, and the text of an
// HTML snippet with its character references resolved. Safe to use on any thread.
class HTMLText {
public:
    HTMLText() = delete;

    // The visible text of the page (UTF-8), normalised as Smart Source text and cut to its first
    // `maxCharacters` characters: the document head, scripts, styles, templates, SVG and hidden elements are left out;
    // paragraphs, headings, blocks, list items, table rows and line breaks start new lines, table cells
    // are set apart by a space. Only as much of a long page is parsed as the cut needs. Nesting deeper
    // than the parser is given (see MarkupReducer) loses its line breaks, not its text; markup that
    // still keeps the parser busy far longer than its size warrants, or whose parse would hold more
    // than 32 MB, gives the stripped text instead. Checks the budget (WorkBudget::Exceeded).
    static QString visibleText(QByteArrayView html, qsizetype maxCharacters, const WorkBudget& budget);

    // The text of an HTML snippet as rendered: markup dropped, character references resolved, runs of
    // white space collapsed. Checks the budget as visibleText() does.
    static QString decoded(const QString& snippet, const WorkBudget& budget);

    // A cruder fallback without a parser: scripts, styles, SVG and then every tag replaced by a space,
    // and every run of white space by one space. Character references stay as written. Works on the
    // text it is given, without copies of it.
    static QString stripped(QString html);

    // The text normalised as Smart Source text and cut to its first `maxCharacters` characters; of a
    // long text only as much is normalised as the cut needs.
    static QString normalizedPrefix(const QString& text, qsizetype maxCharacters);
};
