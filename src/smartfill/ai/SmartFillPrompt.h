#pragma once

#include "smartfill/model/SmartFillRequest.h"

#include <QString>
#include <QStringList>
#include <optional>

// The two messages of a Smart Fill request: the fixed system prompt and the user prompt built from the
// request, and the labels the answer must hold. Pure functions: they read the request and return text.
//
// Trimmed means white space and line breaks removed from both ends; characters are counted as the user
// sees them (grapheme clusters).
class SmartFillPrompt {
public:
    SmartFillPrompt() = delete;

    static QString systemPrompt();
    static QString userPrompt(const SmartFillRequest& request);

    // The labels the answer must carry, in order, or none:
    // - cell: the trimmed field name, when not empty;
    // - column: the trimmed field name once per source (an empty list without sources);
    // - row: the trimmed neighbouring headers without the empty ones; none when nothing is left.
    static std::optional<QStringList> expectedLabels(const SmartFillRequest& request);

    // The source the label at a position reads: in column mode the source at the same position in
    // `sources` (none past the end), otherwise the selected source.
    static std::optional<SmartSource> expectedSource(const SmartFillRequest& request, qsizetype index);

    // The characters of a source's trimmed raw text that go into the prompt, by mode.
    static qsizetype rawTextLimit(SmartFillMode mode);

    // The sections of the user prompt.
    static QString requestedItemsDescription(const SmartFillRequest& request);
    static QString commonFormatInstructionDescription(const SmartFillRequest& request);
    static QString formatInstructionsDescription(const SmartFillRequest& request);
    static QString targetContextDescription(const SmartFillRequest& request);
    static QString sourceDescription(const SmartSource& source, const SmartFillRequest& request);
    static QString sourcesDescription(const SmartFillRequest& request);
};
