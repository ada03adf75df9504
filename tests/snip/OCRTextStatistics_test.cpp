/*
 * Checks the character shares, the script count and the bonus for mixed scripts that are computed
 * from a recognised text. Each test runs a table of short texts whose shares can be counted by
 * hand, and one text is checked against all the ratios at once, so a character counted in the
 * wrong class shows up.
 */
#include "snip/OCRTextStatistics.h"

#include <gtest/gtest.h>

namespace {

TEST(OCRTextStatisticsTest, RatiosCountUnicodeScalarsOfEachClass)
{
    // In "ab日本かな12" the digits count as latin too, so latin is 4 of 8, and the other three classes
    // are 2 of 8 each, giving a diversity of 4. One letter among 20 characters is a share of
    // exactly 0.05, which does not reach the diversity score. The extension B ideograph takes two
    // UTF-16 units, so a count of units would get a wrong share.
    const struct {
        const char* name;
        QString text;
        double latin, kana, han, digit, suspicious;
        int diversity;
    } cases[] = {
        {"empty text", "", 0, 0, 0, 0, 0, 0},
        {"three vertical lines", "|||", 0, 0, 0, 0, 1, 0},
        {"letters and digits count for both", "abc123", 1, 0, 0, 0.5, 0, 2},
        {"kana", QString::fromUtf8("ひらカタ"), 0, 1, 0, 0, 0, 1},
        {"han with an extension B ideograph as one scalar", QString::fromUtf8("漢\U00020000"), 0, 0, 1, 0, 0, 1},
        {"full-width letters count for none", QString::fromUtf8("ＡＢＣ"), 0, 0, 0, 0, 0, 0},
        {"every suspicious symbol", QString::fromUtf8("|_\\/~[]{}^<>«»©®™"), 0, 0, 0, 0, 1, 0},
        {"a share at 0.05 is not counted", "a" + QString(19, u' '), 0.05, 0, 0, 0, 0, 0},
        {"a mix of scripts", QString::fromUtf8("ab日本かな12"), 0.5, 0.25, 0.25, 0.25, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::latinCharacterRatio(c.text), c.latin);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::kanaRatio(c.text), c.kana);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::hanCharacterRatio(c.text), c.han);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::digitRatio(c.text), c.digit);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::suspiciousSymbolRatio(c.text), c.suspicious);
        EXPECT_EQ(OCRTextStatistics::scriptDiversityScore(c.text), c.diversity);
    }
}

TEST(OCRTextStatisticsTest, MixBonusRewardsScriptsThatAppearTogether)
{
    // The bonuses of the pairs add up: all three scripts give 3 + 3 + 1.5 = 7.5. A script needs a
    // share above 0.1, so one han character among ten adds nothing.
    const struct {
        const char* name;
        QString text;
        double bonus;
    } cases[] = {
        {"latin, kana and han", QString::fromUtf8("abかな漢字"), 7.5},
        {"latin and kana", QString::fromUtf8("abcかな"), 3},
        {"latin and han", QString::fromUtf8("abc漢字"), 3},
        {"kana and han", QString::fromUtf8("かな漢字"), 1.5},
        {"latin alone", "abc", 0},
        {"kana alone", QString::fromUtf8("かな"), 0},
        {"han alone", QString::fromUtf8("漢字"), 0},
        {"a share of exactly 0.1 does not count", QString::fromUtf8("漢") + QString(9, u'a'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(OCRTextStatistics::mixBonus(c.text), c.bonus);
    }
}

} // namespace
