#include "common/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace {

// The UTF-16 position after the first `limit` grapheme clusters, or -1 when the text has no more.
qsizetype positionAfter(const QString& text, qsizetype limit)
{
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
