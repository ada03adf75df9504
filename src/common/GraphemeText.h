#pragma once

#include <QString>

// Lengths and cuts of text as the user sees it: counted in grapheme clusters, so an emoji made of
// several code points or a letter with combining marks is one character.
class GraphemeText {
public:
    GraphemeText() = delete;

    static qsizetype count(const QString& text);
    // The text itself when it has at most `limit` characters, else its first `limit` characters
    // followed by "…" (U+2026).
    static QString truncated(const QString& text, qsizetype limit);
    // The first `limit` characters of the text (all of it when shorter), with nothing marking the cut.
    static QString prefix(const QString& text, qsizetype limit);
};
