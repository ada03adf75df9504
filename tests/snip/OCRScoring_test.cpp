/*
 * Checks how OCR pass results are scored, ranked, accepted or sent on to a further pass, by
 * feeding hand-built results to the OCRScoring functions and comparing with expected numbers or
 * flags. The tests with tables loop over rows that pair an input with its expected outcome. Small
 * helpers build the inputs, so a row states just the text, confidence and few details that matter
 * to it. Nothing mutable is shared between the tests, so they can run in any order. Some rows take
 * their limits from OCRScoring itself and follow a change there, while others hold literal
 * confidences that must be adjusted by hand.
 */
#include "snip/OCRScoring.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace {

const QString replacement(QChar(0xFFFD));

// The defaults describe an ordinary pass: one observation, a label without a bonus and a source
// that is not upscaled. A row that overrides one of them therefore shows the effect of that one
// property. Raw and cleaned text are the same, so no expectation depends on which of the two a
// scorer reads.
OCRPassResult result(const QString& text, float confidence, int observations = 1, const QString& label = "English prose",
                     const QString& source = "original")
{
    OCRPassResult r;
    r.sourceLabel = source;
    r.config.label = label;
    r.rawText = text;
    r.cleanedText = text;
    r.observationCount = observations;
    r.averageConfidence = confidence;
    // Measured, as for a primary pass: every line read.
    r.uncoveredInk = 0;
    return r;
}

// Takes the result by value and returns the changed copy, so it can wrap a call to result() inside
// a table row.
OCRPassResult leavingInk(OCRPassResult r, float uncoveredInk)
{
    r.uncoveredInk = uncoveredInk;
    return r;
}

// A text of `length` characters without letters, `suspicious` of them slashes.
QString filler(int length, int suspicious = 0)
{
    // Dots count neither as letters nor as suspicious, so the share is simply suspicious / length:
    // filler(100, 4) gives 4 slashes and 96 dots, a share of 0.04. This holds only while
    // suspicious does not exceed length. Leaving out letters also keeps the score low, since
    // letters would add 4 to a pass score.
    return QString(suspicious, u'/') + QString(length - suspicious, u'.');
}

// The label picks the formula, and a label naming both Japanese and English must get the Japanese
// one: "abc" then earns -5 instead of 15. The length term is 0.1 per character up to 1.5. Letters
// count by their share and not their number, as 3 letters and 20 letters both earn 15 in the
// English formula.
TEST(OCRScoringTest, CandidateScoreFollowsThePassLabel)
{
    const struct {
        const char* name;
        QString candidate;
        QString label;
        double score;
    } cases[] = {
        {"empty", "", "English prose", -100},
        {"Japanese formula (also for Japanese + English)", "abc", "Japanese + English accurate", -5 + 0.3},
        {"Japanese formula favours kana", QString::fromUtf8("かな"), "Japanese + English accurate", 15 + 0.2},
        {"English formula", "abc", "English prose", 15 + 0.3},
        {"English formula punishes CJK", QString::fromUtf8("漢字"), "English prose", -10 + 0.2},
        {"general formula", "abc", "UI and code", 5 + 3 + 0.3},
        {"general formula with suspicious symbols", "a|", "UI and code", 5 + 1.5 - 5 - 12.5 + 0.2},
        {"general formula with mixed scripts", QString::fromUtf8("ab漢字"), "Auto multi-language accurate",
         4 * 3 + 5 * 2 + 3 * 1 + 0.4},
        {"length counts up to 1.5", QString(20, u'a'), "English prose", 15 + 1.5},
    };
    for (const auto& c : cases) {
        // A failed EXPECT does not end the loop, so the remaining rows still run; the trace adds
        // the row's name to the failure message.
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(OCRScoring::candidateScore(c.candidate, c.label), c.score, 1e-9);
    }
    // The total is the candidate score plus a part for confidence, here 1 for 0.5. As 0.5 is exact
    // in a float, the tight tolerance holds.
    EXPECT_NEAR(OCRScoring::candidateTotal("abc", 0.5f, "English prose"), 15 + 0.3 + 1, 1e-9);
}

// The sums are written term by term in the rows. For "abc123" at 0.5, confidence gives 2 (4 at
// full confidence), letters together with digits give 8 where letters alone give 4, and six
// characters give 0.6. The bonus for an observation appears only under the tiny-text label, and
// the one for multi-language only when scripts are mixed, whatever the case of the label.
TEST(OCRScoringTest, PassResultScoreAddsItsBonusesAndPenalties)
{
    const QString mixed = QString::fromUtf8("かな漢字");
    const struct {
        const char* name;
        OCRPassResult result;
        double score;
    } cases[] = {
        {"empty text", result("", 1), -1000},
        {"plain", result("abc123", 0.5f), 2 + 8 + 0.6},
        {"upscaled variant", result("abc123", 0.5f, 1, "English prose", "upscaled-2x"), 2 + 8 + 0.6 + 0.75},
        {"upscaled transcript", result("abc123", 0.5f, 1, OCRScoring::transcriptLabel, "transcript-upscaled-2x"),
         2 + 8 + 0.6 + 0.75 + 3},
        {"replacement character", result("abc" + replacement, 1), 4 + 4 - 20 + 0.4},
        {"suspicious symbols", result("ab||", 1), 4 + 4 - 30 + 0.4},
        {"length counts up to 4", result(QString(50, u'a'), 0), 4 + 4},
        {"tiny text with observations", result("abc", 0, 1, "Tiny text broad scan"), 4 + 0.3 + 0.5},
        {"tiny text without observations", result("abc", 0, 0, "Tiny text broad scan"), 4 + 0.3},
        {"multi-language with a mix", result(mixed, 0, 1, "Auto multi-language accurate"), 4.5 + 8 + 0.4 + 5},
        {"multi-language in capitals", result(mixed, 0, 1, "AUTO MULTI-LANGUAGE"), 4.5 + 8 + 0.4 + 5},
        {"multi-language without a mix", result("abc", 0, 1, "Auto multi-language accurate"), 4 + 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(OCRScoring::scorePassResult(c.result), c.score, 1e-6);
    }
}

TEST(OCRScoringTest, TheFirstOfTheHighestScoresWins)
{
    // With no candidates there is no result to return, so the optional is empty.
    EXPECT_FALSE(OCRScoring::selectBestOCRResult({}));
    const OCRPassResult first = result("abc", 0.5f, 1, "English prose", "first");
    const OCRPassResult same = result("abc", 0.5f, 1, "English prose", "second");
    const OCRPassResult better = result("abcdef", 0.5f, 1, "English prose", "third");
    // Both score the same and differ only in sourceLabel, which is how the test tells which one
    // was returned. A comparison that let equal scores replace the current best would return
    // "second".
    EXPECT_EQ(OCRScoring::selectBestOCRResult({first, same})->sourceLabel, "first");
    EXPECT_EQ(OCRScoring::selectBestOCRResult({first, same, better})->sourceLabel, "third");
    // An empty text scores -1000 even at full confidence, so standing first in the list does not
    // help it.
    EXPECT_EQ(OCRScoring::selectBestOCRResult({result("", 1), first})->sourceLabel, "first");
}

using Rule = OCRScoring::AcceptRule;

float below(float floor)
{
    // Both arguments are floats, so the step is one float. With a double as the second argument
    // the step would be far smaller, and converting back to float on return would round it to the
    // floor again.
    return std::nextafter(floor, 0.0f);
}

// For each rule: a result it takes at its floor, one it refuses, and one that it alone takes.
TEST(OCRScoringTest, EachAcceptanceRuleTakesWhatNoOtherTakes)
{
    // Rows are built from these floors, so they keep testing the exact boundary when a floor is
    // tuned.
    const OCRScoring::AcceptFloors& floors = OCRScoring::acceptFloors;
    // 40 letters: too long for the short-text rule, too short for the long-text rule.
    const QString sentence = "The quick brown fox jumps over the lazy.";
    // 100 characters, 4 of them suspicious: S 0.04, a score under 6 at any confidence (as 12 dots have).
    const QString noisyPage = filler(100, 4);
    // 45 characters three times make 135, long enough for the complete-text rule. Being prose, it
    // also scores high enough for the confident rule, so only its confidence decides whether that
    // rule takes it as well.
    const QString page = QString("The quick brown fox jumps over the lazy dog. ").repeated(3);
    const struct {
        const char* name;
        Rule rule;
        OCRPassResult result;
        bool taken;
        // True when both other rules must refuse the result. Two rows compute it from the floors:
        // a page or a word at its own rule's floor is unique to that rule only while that floor
        // lies below the confident one.
        bool takenByItAlone;
    } cases[] = {
        {"confident: a sentence at its floor", Rule::confident, result(sentence, floors.confident), true, true},
        {"confident: a sentence just below", Rule::confident, result(sentence, below(floors.confident)), false, false},
        {"confident: a score under 6", Rule::confident, result(filler(40, 2), 1), false, false},
        {"complete text: a noisy page at its floor", Rule::completeText, result(noisyPage, floors.completeText), true,
         true},
        {"complete text: a page of prose at its floor, below the confident floor", Rule::completeText,
         result(page, floors.completeText), true, floors.completeText < floors.confident},
        {"complete text: just below", Rule::completeText, result(noisyPage, below(floors.completeText)), false, false},
        {"complete text: 79 characters", Rule::completeText, result(filler(79), 1), false, false},
        {"complete text: S 0.05", Rule::completeText, result(filler(100, 5), 1), false, false},
        {"complete text: the most ink unread", Rule::completeText,
         leavingInk(result(noisyPage, floors.completeText), OCRScoring::maxUncoveredInk), true, true},
        {"complete text: more ink unread", Rule::completeText,
         leavingInk(result(page, 0.95f), std::nextafter(OCRScoring::maxUncoveredInk, 1.0f)), false, false},
        {"short text: 12 characters with a score under 6, at its floor", Rule::shortText,
         result(filler(12), floors.shortText), true, true},
        {"short text: a word at its floor, below the confident floor", Rule::shortText,
         result("Save", floors.shortText), true, floors.shortText < floors.confident},
        {"short text: just below", Rule::shortText, result(filler(12), below(floors.shortText)), false, false},
        {"short text: 13 characters", Rule::shortText, result(filler(13), 1), false, false},
        {"short text: a score under 4", Rule::shortText, result("..|", 1), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OCRScoring::meetsRule(c.rule, c.result), c.taken);
        // The confident rule is named first when several rules take a result, so another rule is
        // expected here only if the confident one refuses. The other two cannot overlap, because
        // one refuses 79 characters and the other refuses 13. For a refused row the comparison
        // must be false, which also holds when no rule accepts.
        EXPECT_EQ(OCRScoring::acceptingRule(c.result) == c.rule, c.taken && (c.rule == Rule::confident || c.takenByItAlone));
        // Refused rows and rows shared with the confident rule have no claim to uniqueness to
        // check.
        if (!c.takenByItAlone)
            continue;
        for (const Rule other : {Rule::confident, Rule::completeText, Rule::shortText}) {
            if (other != c.rule)
                EXPECT_FALSE(OCRScoring::meetsRule(other, c.result)) << qPrintable(OCRScoring::ruleName(other));
        }
    }
}

// No rule takes an empty text, a replacement character or more than 8 % suspicious symbols, though the
// rule itself would.
TEST(OCRScoringTest, NoRuleTakesAnUnusableText)
{
    const QString page = QString("The quick brown fox jumps over the lazy dog. ").repeated(3);
    const struct {
        const char* name;
        OCRPassResult result;
        // The rule that would take the text if it were usable, or nullopt where no such rule is
        // claimed.
        std::optional<Rule> rule;
    } cases[] = {
        {"empty", result("", 1), std::nullopt},
        {"a replacement character in a page", result(page + replacement, 1), Rule::completeText},
        {"9 % suspicious in letters and digits", result(QString("abc 123 ").repeated(10) + QString(8, u'|'), 1),
         Rule::confident},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(OCRScoring::mayAccept(c.result));
        EXPECT_FALSE(OCRScoring::acceptingRule(c.result));
        EXPECT_FALSE(OCRScoring::shouldAcceptPrimaryResult(c.result));
        // Shows that the refusal above comes from the check for usable text, and not from a rule
        // that would have refused anyway.
        if (c.rule)
            EXPECT_TRUE(OCRScoring::meetsRule(*c.rule, c.result));
    }
    // The counterpart just inside the limit: 6 of 86 characters is about 0.07, while 8 of 88 in
    // the refused row is about 0.09.
    const OCRPassResult fewSymbols = result(QString("abc 123 ").repeated(10) + QString(6, u'|'), 1); // 7 %
    EXPECT_TRUE(OCRScoring::mayAccept(fewSymbols));
    EXPECT_EQ(OCRScoring::acceptingRule(fewSymbols), Rule::confident);
}

// The three decisions are separate, and rows show them disagreeing: a result can end the primary
// phase early without being accepted, and "!!" is accepted yet still calls for the transcript.
// Nineteen characters fit neither the short nor the complete-text rule, so those rows at 0.95 and
// 0.96 hold only while the confident floor lies above 0.95 and no higher than 0.96.
TEST(OCRScoringTest, DecisionsOnAResult)
{
    const float completeTextFloor = OCRScoring::acceptFloors.completeText;
    const struct {
        const char* name;
        OCRPassResult result;
        bool earlyStop;
        bool accepted;
        // Whether the transcript fallback should run. A single observation calls for it at 17
        // characters but not at 18, and two observations of 17 do not. A suspicious share of 0.09
        // is still tolerated here, although acceptance already refuses it.
        bool transcript;
    } cases[] = {
        {"clear text", result("The quick brown fox", 0.96f), true, true, false},
        {"confident but no observations", result("The quick brown fox", 0.96f, 0), false, true, false},
        {"a line that ends the primary phase early, below the floors", result("The quick brown fox", 0.95f), true,
         false, false},
        {"confidence just below the early stop and the floors", result("The quick brown fox", 0.91f), false, false,
         false},
        {"a little noise stops the early stop", result("The quick brown fox|", 0.96f), false, true, false},
        {"a noisy page at the complete-text floor", result(filler(100, 4), completeTextFloor), false, true, false},
        {"the same just below", result(filler(100, 4), below(completeTextFloor)), false, false, false},
        {"a page at 0.95 that lost a line, as bold faces do", leavingInk(result(filler(400, 1), 0.95f), 0.004f), false,
         false, false},
        {"the same page with every line read", result(filler(400, 1), 0.95f), false, true, false},
        {"two characters at 0.96 (short text)", result("!!", 0.96f), false, true, true},
        {"thirteen characters at 0.95", result(filler(13), 0.95f), false, false, true},
        {"a high score below the confident floor", result("abc123 abc123 abc123 abc123 abc123", 0.95f, 2), true,
         false, false},
        {"replacement character", result("The quick brown" + replacement, 0.99f), false, false, true},
        {"suspicious share above 0.08", result(filler(100, 9), 0.99f), false, false, false},
        {"suspicious share above 0.09", result(filler(100, 10), 0.99f), false, false, true},
        {"empty", result("", 1), false, false, true},
        {"one observation of 17 characters", result(QString(17, u'a'), 0.9f), false, false, true},
        {"one observation of 18 characters", result(QString(18, u'a'), 0.9f), false, false, false},
        {"two observations of 17 characters", result(QString(17, u'a'), 0.96f, 2), true, true, false},
        {"confidence below 0.68", result(QString(40, u'a'), 0.67f, 3), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OCRScoring::passesEarlyStop(c.result), c.earlyStop);
        EXPECT_EQ(OCRScoring::shouldAcceptPrimaryResult(c.result), c.accepted);
        EXPECT_EQ(OCRScoring::shouldRunTranscriptFallback(c.result), c.transcript);
    }
    // Without any primary result there is nothing to judge, so the fallback runs.
    EXPECT_TRUE(OCRScoring::shouldRunTranscriptFallback(std::nullopt));
}

} // namespace
