/*
 * Checks the single line of text that a panel row shows for queue entries, snippets and Smart
 * Sources. A table pairs each item with the exact string expected from
 * DisplayFormatter::popupDisplay, and one loop compares them and names the case that fails. The
 * limit is tried from both sides: twenty characters stay whole, one more is cut and gets an
 * ellipsis.
 */
#include "panel/session/DisplayFormatter.h"

#include <gtest/gtest.h>

namespace {

const QChar ellipsis(0x2026);

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

SmartSource smartSource(const QString& title)
{
    // The three texts differ, so a row built from the preview or the raw text instead of the title
    // fails the comparison.
    SmartSource source;
    source.title = title;
    source.preview = QStringLiteral("the preview");
    source.rawText = QStringLiteral("the raw text");
    return source;
}

} // namespace

TEST(DisplayFormatter, ShortensRowsToTwentyCharactersAsTheUserSeesThem)
{
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    // Four emoji held together by three joiners: seven code points and 11 QChars, but one
    // character to the reader. A cut at 20 QChars would fall inside the second copy.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString flag = QString::fromUtf8("\U0001F1EF\U0001F1F5");
    const QString eAcute = QStringLiteral("e\u0301");
    const QString trigger40 = repeated(QStringLiteral("t"), 40);
    const QString text30 = repeated(QStringLiteral("s"), 30);

    // The line break case traced: ten times "a\n" and a "b" make 21 characters once the breaks are
    // spaces, so the "b" goes and the ellipsis follows the last space.
    const struct {
        const char* name;
        CandidateItem item;
        QString expected;
    } cases[] = {
        {"20 characters whole", CandidateItem::queue(twenty, 0), twenty},
        {"21 characters cut", CandidateItem::queue(twenty + "u", 0), twenty + ellipsis},
        {"line feed becomes a space", CandidateItem::queue("two\nwords", 0), "two words"},
        {"CR LF becomes two spaces", CandidateItem::queue("two\r\nwords", 0), "two  words"},
        {"line breaks count after replacement", CandidateItem::queue(repeated("a\n", 10) + "b", 0),
         repeated("a ", 10) + ellipsis},
        {"20 emoji of several code points whole", CandidateItem::queue(repeated(family, 20), 3), repeated(family, 20)},
        {"21 emoji cut at a cluster", CandidateItem::queue(repeated(family, 21), 3), repeated(family, 20) + ellipsis},
        {"flags count once", CandidateItem::queue(repeated(flag, 21), 0), repeated(flag, 20) + ellipsis},
        {"combining marks stay with their letter", CandidateItem::queue(repeated(eAcute, 25), 0),
         repeated(eAcute, 20) + ellipsis},
        {"snippet: trigger whole, three spaces, text cut", CandidateItem::snippet({trigger40, text30}),
         trigger40 + "   " + text30.left(20) + ellipsis},
        {"snippet trigger is not cleaned", CandidateItem::snippet({"a\nb", "x\ny"}), "a\nb   x y"},
        {"Smart Source shows its title, never preview or text", CandidateItem::smartSource(smartSource("Title")), "Title"},
        {"Smart Source title cut", CandidateItem::smartSource(smartSource(twenty + "uv")), twenty + ellipsis},
        {"empty", CandidateItem::queue("", 0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayFormatter::popupDisplay(c.item), c.expected) << c.name;
}
