#include "smartfill/PreviewValueFormatter.h"

#include <gtest/gtest.h>

TEST(PreviewValueFormatter, SingleLineCollapsesWhiteSpaceAndLineBreaks)
{
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"trims both ends", "  value \n", "value"},
        {"line breaks of every kind", "a\nb\r\nc\rd\u2028e\u2029f\u0085g", "a b c d e f g"},
        {"runs of tabs and spaces", "a \t\t b", "a b"},
        {"no-break and ideographic spaces are white space", QString::fromUtf8("a\u00a0\u00a0b\u3000c"), "a b c"},
        {"zero-width space is kept", QString::fromUtf8("a\u200bb"), QString::fromUtf8("a\u200bb")},
        {"only white space", " \n\t ", ""},
        {"already one line", "2024-01-31", "2024-01-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewValueFormatter::singleLine(c.input), c.expected) << c.name;
}
