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

    // The confidence floors of the primary phase's acceptance rules, in the rules' order: a confident text
    // with a fair score, a long text, a short text, a text with a high score. Tesseract's line confidences
    // sit higher on its scale than the 0.86, 0.70 and 0.76 these rules were first given: on 144 pages of
    // prose at 9 to 16 px (eight faces and weights, light, dark and muted) a primary reading at 0.70 to 0.90
    // had 1 to 5 % character errors where the upscaled copies read under 0.8 %, and every primary reading
    // at 9 and 10 px with more than 1 % errors stayed below 0.92. So the three take 0.92 (the early stop's
    // floor); at 11 px and more 73 of the 81 pages that read well in the primary phase still pass. The
    // short-text floor had no pages to measure it by and stays.
    struct AcceptFloors {
        float confident = 0;
        float longText = 0;
        float shortText = 0;
        float highScore = 0;

        bool operator==(const AcceptFloors&) const = default;
    };
    static constexpr AcceptFloors acceptFloors{0.92f, 0.92f, 0.93f, 0.92f};

    // How well a candidate string fits the pass that produced it (its label chooses the formula).
    static double candidateScore(const QString& candidate, const QString& passLabel);
    // A candidate's total: its score plus twice its confidence.
    static double candidateTotal(const QString& candidate, float confidence, const QString& passLabel);
    static double scorePassResult(const OCRPassResult& result);
    // The first result with the highest score; none for an empty list.
    static std::optional<OCRPassResult> selectBestOCRResult(const QList<OCRPassResult>& results);
    // A result this good ends the primary phase before its remaining passes.
    static bool passesEarlyStop(const OCRPassResult& result);
    // A result of the primary phase good enough to deliver without the fallback passes.
    static bool shouldAcceptPrimaryResult(const OCRPassResult& result);
    // Whether the best text after the fallback passes is still doubtful enough to read a transcript.
    static bool shouldRunTranscriptFallback(const std::optional<OCRPassResult>& best);
};
