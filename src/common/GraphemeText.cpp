#include "common/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace {

// How many characters at the start of the text are ASCII other than CR. Each of them but the last is a
// cluster of its own (only CR LF, and a character followed by a mark or joiner, join).
qsizetype leadingSimpleCharacters(const QString& text)
{
    qsizetype count = 0;
    while (count < text.size() && text.at(count).unicode() < 0x80 && text.at(count) != u'\r')
        ++count;
    return count;
}

// The UTF-16 position after the first `limit` grapheme clusters, or -1 when the text has no more.
qsizetype positionAfter(const QString& text, qsizetype limit)
{
    // The boundary finder reads the whole text first; page-sized texts are mostly plain ASCII.
    const qsizetype simple = leadingSimpleCharacters(text);
    if (simple == text.size())
        return limit <= text.size() ? limit : -1;
    if (limit < simple)
        return limit;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < limit) {
        if (finder.toNextBoundary() == -1)
            return -1;
        ++seen;
    }
    return finder.position();
}

} // namespace

qsizetype GraphemeText::count(const QString& text)
{
    if (leadingSimpleCharacters(text) == text.size())
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

QString GraphemeText::truncated(const QString& text, qsizetype limit)
{
    const qsizetype end = positionAfter(text, limit);
    if (end == -1 || end >= text.size())
        return text;
    return text.left(end) + QChar(0x2026);
}

QString GraphemeText::prefix(const QString& text, qsizetype limit)
{
    const qsizetype end = positionAfter(text, limit);
    return end == -1 ? text : text.left(end);
}
