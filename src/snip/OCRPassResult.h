#pragma once

#include "snip/OCRPassConfig.h"

#include <QString>
#include <optional>

// The outcome of one recognition pass.
struct OCRPassResult {
    // The variant's label; for a transcript result "transcript-" and the variant's label.
    QString sourceLabel;
    OCRPassConfig config;
    // The text as rebuilt from the recognised fragments, or the transcript.
    QString rawText;
    // The text that is scored and delivered: rawText trimmed, with no more than one blank line in a row.
    QString cleanedText;
    // Recognised lines (those without text included), or the transcript's non-empty lines.
    int observationCount = 0;
    // Mean confidence of the chosen candidates, 0 to 1.
    float averageConfidence = 0;
    // The share of the image's ink outside the lines read (OCRInkCoverage), measured for the primary passes,
    // whose results the acceptance rules judge; none for the others and for a transcript.
    std::optional<float> uncoveredInk;

    bool operator==(const OCRPassResult&) const = default;
};
