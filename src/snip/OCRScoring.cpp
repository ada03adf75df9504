/*
 * Turns text statistics, confidences and labels into the scores and yes-or-no decisions of the
 * recognition passes. Candidates for one line are ranked by candidateTotal and whole passes by
 * scorePassResult, on two scales that can't be compared with each other. The early stop and two of
 * the accept rules also put a threshold on scorePassResult, so changing a weight there moves those
 * decisions along with the winner. Nothing is kept between calls.
 */
#include "snip/OCRScoring.h"

#include "common/EnumTable.h"
#include "common/GraphemeText.h"
#include "snip/OCRTextStatistics.h"

#include <algorithm>

using Stats = OCRTextStatistics;

namespace {

const QChar replacementCharacter(0xFFFD);

constexpr auto acceptRuleNames = enumTable<OCRScoring::AcceptRule>({
    {OCRScoring::AcceptRule::confident, "confident"},
    {OCRScoring::AcceptRule::completeText, "complete text"},
    {OCRScoring::AcceptRule::shortText, "short text"},
});
// Names the last rule, so one added after shortText has to be named here as well as given a row
// above.
static_assert(acceptRuleNames.listsEachValueOnceUpTo(OCRScoring::AcceptRule::shortText));

double characterCount(const QString& text)
{
    return double(GraphemeText::count(text));
}

} // namespace

const QString OCRScoring::transcriptLabel = QStringLiteral("Transcript analysis");

double OCRScoring::candidateScore(const QString& candidate, const QString& passLabel)
{
    if (candidate.isEmpty())
        return -100;
    const double latin = Stats::latinCharacterRatio(candidate);
    const double cjk = Stats::kanaRatio(candidate) + Stats::hanCharacterRatio(candidate);
    const double suspicious = Stats::suspiciousSymbolRatio(candidate);
    double base = 0;
    // Japanese is looked for first, so "Japanese + English accurate" takes this formula, not the
    // English one. Ten characters, all kana or Han, score 15 + 1 = 16 here; under a purely English
    // label they get -10 + 1 = -9.
    if (passLabel.contains(QLatin1String("Japanese")))
        base = 15 * cjk - 5 * latin;
    else if (passLabel.contains(QLatin1String("English")))
        base = 15 * latin - 10 * cjk;
    else
        base = 4 * Stats::mixBonus(candidate) + 5 * Stats::scriptDiversityScore(candidate) + 3 * (cjk + latin)
            - 10 * suspicious;
    // The length bonus stops growing at 15 characters. Under a label of neither language
    // suspicious symbols count twice, 35 times their ratio in all.
    return base - 25 * suspicious + std::min(1.5, 0.1 * characterCount(candidate));
}

double OCRScoring::candidateTotal(const QString& candidate, float confidence, const QString& passLabel)
{
    return candidateScore(candidate, passLabel) + 2 * double(confidence);
}

double OCRScoring::scorePassResult(const OCRPassResult& result)
{
    const QString& text = result.cleanedText;
    // Far below what the penalties further down can reach, so an empty text is selected only when
    // no result has any text.
    if (text.isEmpty())
        return -1000;
    const double mix = Stats::mixBonus(text);
    double score = 4 * double(result.averageConfidence) + 3 * mix + 4 * Stats::scriptDiversityScore(text)
        - 60 * Stats::suspiciousSymbolRatio(text);
    if (text.contains(replacementCharacter))
        score -= 20;
    score += std::min(4.0, 0.1 * characterCount(text));
    if (result.sourceLabel.contains(QLatin1String("upscaled")))
        score += 0.75;
    const QString& label = result.config.label;
    if (label.contains(QLatin1String("Tiny text")) && result.observationCount > 0)
        score += 0.5;
    if (label.contains(transcriptLabel))
        score += 3;
    if (label.contains(QLatin1String("multi-language"), Qt::CaseInsensitive) && mix > 1)
        score += 5;
    return score;
}

std::optional<OCRPassResult> OCRScoring::selectBestOCRResult(const QList<OCRPassResult>& results)
{
    const OCRPassResult* best = nullptr;
    double bestScore = 0;
    for (const OCRPassResult& result : results) {
        const double score = scorePassResult(result);
        if (!best || score > bestScore) {
            best = &result;
            bestScore = score;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

// Confidences are compared as 32-bit floats: a confidence of exactly 0.92 or 0.93 passes.
bool OCRScoring::passesEarlyStop(const OCRPassResult& result)
{
    const QString& text = result.cleanedText;
    // At a confidence of 0.92, confidence and length give at most 3.68 + 4 = 7.68, so reaching 8
    // takes a bonus or a higher confidence as well.
    return !text.isEmpty() && result.observationCount > 0 && result.averageConfidence >= 0.92f
        && !text.contains(replacementCharacter) && Stats::suspiciousSymbolRatio(text) <= 0.03
        && scorePassResult(result) >= 8;
}

QString OCRScoring::ruleName(AcceptRule rule)
{
    return acceptRuleNames.text(rule);
}

float OCRScoring::acceptFloor(AcceptRule rule)
{
    switch (rule) {
    case AcceptRule::confident:
        return acceptFloors.confident;
    case AcceptRule::completeText:
        return acceptFloors.completeText;
    case AcceptRule::shortText:
        return acceptFloors.shortText;
    }
    return 2; // above every confidence
}

// Leaves the check for replacement characters to mayAccept, which acceptingRule calls first; a
// direct caller has to do the same.
bool OCRScoring::meetsRule(AcceptRule rule, const OCRPassResult& result, float floor)
{
    const QString& text = result.cleanedText;
    if (result.averageConfidence < floor)
        return false;
    switch (rule) {
    case AcceptRule::confident:
        // At 0.96 the confidence gives 3.84, so without other bonuses or penalties a text needs 22
        // characters to reach 6.
        return scorePassResult(result) >= 6;
    case AcceptRule::completeText:
        // The score plays no part here. Ink that was not measured refuses the result, so passes
        // run without the measurement can't be taken by this rule.
        return Stats::suspiciousSymbolRatio(text) <= 0.04 && characterCount(text) >= 80
            && result.uncoveredInk && *result.uncoveredInk <= maxUncoveredInk;
    case AcceptRule::shortText:
        // At 0.93 the confidence gives 3.72, so three characters reach 4.02 and two, without
        // another bonus, fall short at 3.92.
        return characterCount(text) <= 12 && scorePassResult(result) >= 4;
    }
    return false;
}

bool OCRScoring::meetsRule(AcceptRule rule, const OCRPassResult& result)
{
    return meetsRule(rule, result, acceptFloor(rule));
}

bool OCRScoring::mayAccept(const OCRPassResult& result)
{
    const QString& text = result.cleanedText;
    return !text.isEmpty() && !text.contains(replacementCharacter) && Stats::suspiciousSymbolRatio(text) <= 0.08;
}

std::optional<OCRScoring::AcceptRule> OCRScoring::acceptingRule(const OCRPassResult& result)
{
    if (!mayAccept(result))
        return std::nullopt;
    for (const AcceptRule rule : {AcceptRule::confident, AcceptRule::completeText, AcceptRule::shortText}) {
        if (meetsRule(rule, result))
            return rule;
    }
    return std::nullopt;
}

bool OCRScoring::shouldAcceptPrimaryResult(const OCRPassResult& result)
{
    return acceptingRule(result).has_value();
}

bool OCRScoring::shouldRunTranscriptFallback(const std::optional<OCRPassResult>& best)
{
    if (!best)
        return true;
    const QString& text = best->cleanedText;
    if (text.isEmpty() || text.contains(replacementCharacter) || Stats::suspiciousSymbolRatio(text) > 0.09
        || best->averageConfidence < 0.68f)
        return true;
    // A single short reading gives little to judge by, so it is doubted even when its confidence
    // and symbols pass.
    return best->observationCount <= 1 && characterCount(text) < 18;
}
