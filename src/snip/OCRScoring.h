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
    // order they are tried: a confident text with a fair score, a long text, a short text.
    enum class AcceptRule { confident, longText, shortText };

    // The confidence floor of each rule, set from 864 primary readings (bench_ocr_quality --acceptance): a
    // page, a line of up to 60 characters and a word or two of up to 12, at 8 to 26 px, in eight faces and
    // weights, light, dark and muted. A reading is wrong to accept when the fallback reads it with at least
    // one error fewer and more than one in 100 characters fewer; 190 are. Tesseract's confidences
    // top out near 0.97, and no floor below that keeps every wrong reading out (bold faces read a page at
    // 0.96 with 4.7 % errors that the upscaled copy reads away), so each floor sits a margin above the
    // readings it must refuse:
    // - long text (the pages): every page read with more than 5 % errors stayed at or below 0.937 (one at
    //   12 px read at 0.926 with 40 %); 0.95 takes 131 of the 288 pages, 4 of them wrongly (bold, 1.35 to
    //   4.7 %), none under 11 px. DejaVu Sans pages at 11 to 13 px read right at 0.92 to 0.948, as bold
    //   pages with 8 to 40 % errors do, and so take the fallback passes.
    // - confident (the lines, which no other rule may take): the worst wrong line read at 0.952; 0.96 takes
    //   111 of the 288 lines, none wrongly. Above the other two floors, so that each of them decides.
    // - short text (the words): the worst wrong words read at 0.913 and 0.88 (and one at 0.96, beyond any
    //   floor); 0.93 takes 174 of the 288, 1 wrongly.
    // The confident rule alone takes 111 right readings, the long-text rule 40 (3 wrong), the short-text
    // rule 52: each is needed.
    struct AcceptFloors {
        float confident = 0;
        float longText = 0;
        float shortText = 0;

        bool operator==(const AcceptFloors&) const = default;
    };
    static constexpr AcceptFloors acceptFloors{0.96f, 0.95f, 0.93f};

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
