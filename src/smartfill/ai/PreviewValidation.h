#pragma once

#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/ai/OpenAIPreviewResponse.h"

#include <QList>
#include <QString>
#include <optional>

// Matches the model's answer items to the labels a request expects: one validated item per expected
// label, in their order, found by exact label, by canonical label, or by position; placeholder values are
// blanked, and a label without a usable value takes the local value of its source.
class PreviewValidation {
public:
    PreviewValidation() = delete;

    // One item per expected label; every validated item has `isEnabled` set. Throws
    // SmartFillUXError(sheetContextRequired) when the request expects no label.
    static QList<OpenAIPreviewItem> validatedPreviewItems(const QList<OpenAIPreviewItem>& items,
                                                          const SmartFillRequest& request);

    // The value on one line and trimmed; empty when it is a placeholder such as "N/A" or "unknown".
    static QString cleanedValue(const QString& value);
    // Whether the model delivered a value: `isEnabled` absent or true and a cleaned value.
    static bool isUsable(const OpenAIPreviewItem& item);

    // The answer item at the position when the answer has exactly as many items as labels expected.
    static std::optional<OpenAIPreviewItem> positionalFallbackItem(const QList<OpenAIPreviewItem>& items,
                                                                   qsizetype expectedCount, qsizetype index);
};
