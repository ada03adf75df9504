/*
 * Compares GraphemeText's count, prefix and truncated with plain versions built on Qt's boundary
 * finder, over 3000 generated strings. The reference functions walk one cluster at a time, so they
 * are slow but simple enough to judge the shortcuts by.
 */
#include "common/GraphemeText.h"

#include "support/QtTestPrinters.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// The clusters counted by the boundary finder alone, to check the shortcuts for plain text against.
qsizetype clustersByFinder(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

QString prefixByFinder(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // A limit of 0 skips the loop and leaves the position at 0, which gives an empty prefix.
    for (qsizetype seen = 0; seen < limit; ++seen) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.left(finder.position());
}

TEST(GraphemeTextTest, CountAndCutsAgreeWithTheBoundaryFinder)
{
    // Plain ASCII runs mixed with what joins: CR LF, combining marks, a skin tone, a joiner, flags.
    const QStringList alphabet{"a", "b", " ", "\n", "\r", "\r\n", "e\u0301", "\u0301", "\U0001F44D\U0001F3FD",
                               "\u200D", "\U0001F1EF\U0001F1F5", "\u3042"};
    // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
    QRandomGenerator random(20261217);
    for (int run = 0; run < 3000; ++run) {
        QString text;
        const int length = random.bounded(20);
        for (int i = 0; i < length; ++i)
            text += random.bounded(3) == 0 ? alphabet[random.bounded(int(alphabet.size()))] : QStringLiteral("x");
        ASSERT_EQ(GraphemeText::count(text), clustersByFinder(text)) << text.toStdString();
        // Ranges from 0 to 21 while a string has at most 19 pieces, so limits beyond the end are
        // covered too.
        const qsizetype limit = random.bounded(22);
        ASSERT_EQ(GraphemeText::prefix(text, limit), prefixByFinder(text, limit)) << text.toStdString() << " " << limit;
        const QString truncated = GraphemeText::truncated(text, limit);
        // The ellipsis is added on top of the limit: "xxx" cut at 2 gives "xx…", and at 3 it stays
        // as it is.
        ASSERT_EQ(truncated, clustersByFinder(text) > limit ? prefixByFinder(text, limit) + QChar(0x2026) : text)
            << text.toStdString() << " " << limit;
    }
}

} // namespace
