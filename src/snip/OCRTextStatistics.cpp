/*
 * Measures a recognised text by counting its Unicode scalars per character class and dividing by
 * the scalar total. The public ratios each hand one class test to a shared counting helper, and
 * the two measures of script mixing compare those ratios with strict thresholds. Nothing is kept
 * between calls, so each ratio walks the text again.
 */
#include "snip/OCRTextStatistics.h"

#include <QList>
#include <algorithm>
#include <initializer_list>

namespace {

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isAsciiLetterOrDigit(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || isAsciiDigit(c);
}

bool isKana(char32_t c)
{
    return c >= 0x3040 && c <= 0x30FF;
}

bool isHan(char32_t c)
{
    // Extension B lies above U+FFFF, so its range can match only because whole scalars are tested,
    // not UTF-16 units.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF);
}

bool isSuspiciousSymbol(char32_t c)
{
    static constexpr std::initializer_list<char32_t> symbols = {
        U'|', U'_', U'\\', U'/', U'~', U'[', U']', U'{', U'}', U'^', U'<', U'>', 0x00AB, 0x00BB, 0x00A9, 0x00AE, 0x2122};
    return std::find(symbols.begin(), symbols.end(), c) != symbols.end();
}

// The share of the text's scalars for which `inClass` holds.
template <typename Predicate>
double ratio(const QString& text, Predicate inClass)
{
    const QList<uint> scalars = text.toUcs4();
    // Keeps 0 / 0 from giving NaN.
    if (scalars.isEmpty())
        return 0;
    const auto counted = std::count_if(scalars.begin(), scalars.end(), [&](uint c) { return inClass(char32_t(c)); });
    return double(counted) / double(scalars.size());
}

} // namespace

double OCRTextStatistics::latinCharacterRatio(const QString& text)
{
    return ratio(text, isAsciiLetterOrDigit);
}

double OCRTextStatistics::kanaRatio(const QString& text)
{
    return ratio(text, isKana);
}

double OCRTextStatistics::hanCharacterRatio(const QString& text)
{
    return ratio(text, isHan);
}

double OCRTextStatistics::digitRatio(const QString& text)
{
    return ratio(text, isAsciiDigit);
}

double OCRTextStatistics::suspiciousSymbolRatio(const QString& text)
{
    return ratio(text, isSuspiciousSymbol);
}

int OCRTextStatistics::scriptDiversityScore(const QString& text)
{
    if (text.isEmpty())
        return 0;
    int score = 0;
    // A digit counts as latin too, so "2024" alone scores 2: latin 1.0 and digit 1.0.
    for (double share : {latinCharacterRatio(text), kanaRatio(text), hanCharacterRatio(text), digitRatio(text)}) {
        if (share > 0.05)
            ++score;
    }
    return score;
}

double OCRTextStatistics::mixBonus(const QString& text)
{
    // The comparison is strict: one letter among ten scalars gives 0.1 and does not count as
    // latin.
    const bool latin = latinCharacterRatio(text) > 0.1;
    const bool kana = kanaRatio(text) > 0.1;
    const bool han = hanCharacterRatio(text) > 0.1;
    if (latin && kana && han)
        return 7.5;
    if (latin && (kana || han))
        return 3;
    if (kana && han)
        return 1.5;
    return 0;
}
