#pragma once

#include "snip/OCRPassResult.h"

#include <QList>
#include <QString>
#include <optional>

// The decisions of the recognition passes: which candidate of a line to keep, how good a pass's text
// looks, which pass wins, when to stop early and when to try harder. Pure functions of their arguments.
class OCRScoring {
public:
    OCRScoring() = delete;

    // The label of the transcript passes and the word the score looks for in it.
    static const QString transcriptLabel;

    // The rules that let the primary phase deliver its best result without the fallback passes, in the
    // order they are tried: a confident text with a fair score, a complete text (a long one whose lines take
    // in all of the image's ink), a short text.
    enum class AcceptRule { confident, completeText, shortText };

    // The floors, set from 864 primary readings (bench_ocr_quality --acceptance): a page, a line of up to 60
    // characters and a word or two of up to 12, at 8 to 26 px, in eight faces and weights, light, dark and
    // muted. A reading is wrong to accept when the fallback reads it with at least one error fewer and more
    // than one in 100 characters fewer; 204 are. Tesseract's confidences top out near 0.97, and confidence
    // alone does not tell a page read right from one read wrong: bold faces lose lines or words of a page,
    // or read two lines as one garbled line, and read the rest confidently (pages with 11 to 25 % errors at
    // 0.905 to 0.943, with 1.1 to 1.2 % at 0.946 to 0.955), in the band where right pages read too. What they
    // lost shows as ink outside every line read (OCRInkCoverage): at least 0.81 % of the ink on all but two
    // of the wrong pages read at 0.92 or more, while 87 of the 89 right pages read at 0.93 to 0.96 leave at
    // most 0.24 %. The two left are bold 18 px pages read with every line and 1.1 and 1.7 % character errors,
    // at 0.96 and 0.955: no floor under Tesseract's top keeps them out.
    // - confident: the worst wrong line read at 0.961, with one character of 56 wrong (the others at 0.957
    //   and under); 0.96 takes 302 readings rightly and 2 wrongly (that line, and a word that lost a word,
    //   at 0.970).
    // - complete text: a page read at 0.93 or more with at most maxUncoveredInk of its ink unread; below
    //   the two above, the worst wrong page that left no more read at 0.89. Beside the others it takes 96
    //   pages rightly, 2 wrongly (the two above); pages at 11 to 26 px are taken 177 times out of 216, their
    //   delivered error rate 0.16 % on average and 1.69 % at worst (by confidence alone at 0.95, as before:
    //   135, 0.15 % and 7.6 %, 4 pages taken wrongly).
    // - short text (the words): 0.93 takes 173 rightly, 1 wrongly (the word the confident rule takes first);
    //   alone it takes 64, none wrongly.
    struct AcceptFloors {
        float confident = 0;
        float completeText = 0;
        float shortText = 0;

        bool operator==(const AcceptFloors&) const = default;
    };
    static constexpr AcceptFloors acceptFloors{0.96f, 0.93f, 0.93f};
    // The complete-text rule's most ink left outside the lines read, a share of all the ink (OCRInkCoverage).
    static constexpr float maxUncoveredInk = 0.0025f;

    static QString ruleName(AcceptRule rule);
    static float acceptFloor(AcceptRule rule);
    // Whether the rule takes the result, its confidence measured against `floor` instead of the rule's own.
    static bool meetsRule(AcceptRule rule, const OCRPassResult& result, float floor);
    static bool meetsRule(AcceptRule rule, const OCRPassResult& result);
    // Whether any rule may take the text: not empty, without a replacement character, with at most 8 %
    // suspicious symbols.
    static bool mayAccept(const OCRPassResult& result);
    // The first rule that takes a result of the primary phase; none when no rule may take it or none does.
    static std::optional<AcceptRule> acceptingRule(const OCRPassResult& result);

    // How well a candidate string fits the pass that produced it (its label chooses the formula).
    static double candidateScore(const QString& candidate, const QString& passLabel);
    // A candidate's total: its score plus twice its confidence.
    static double candidateTotal(const QString& candidate, float confidence, const QString& passLabel);
    static double scorePassResult(const OCRPassResult& result);
    // The first result with the highest score; none for an empty list.
    static std::optional<OCRPassResult> selectBestOCRResult(const QList<OCRPassResult>& results);
    // A result this good ends the primary phase before its remaining passes.
    static bool passesEarlyStop(const OCRPassResult& result);
    // A result of the primary phase good enough to deliver without the fallback passes: one a rule takes.
    static bool shouldAcceptPrimaryResult(const OCRPassResult& result);
    // Whether the best text after the fallback passes is still doubtful enough to read a transcript.
    static bool shouldRunTranscriptFallback(const std::optional<OCRPassResult>& best);
};
