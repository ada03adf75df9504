/*
 * Fits whatever items the model sent to the labels the request expects. The answer is indexed
 * twice by label; each expected label then looks for its item by trimmed text, by canonical form
 * and by position. A hit is cleaned by fromAnswer, a miss is built by fromSourceAlone, and both
 * draw on one extractor shared by the whole pass, so work on a source is not repeated for each
 * label.
 */
#include "smartfill/ai/PreviewValidation.h"

#include "common/JsonObjectReader.h"
#include "smartfill/model/SmartFillUXError.h"
#include "platform/runtime/Log.h"
#include "smartfill/PreviewValueFormatter.h"
#include "smartfill/ai/LocalValueExtractor.h"
#include "smartfill/ai/SmartFillPrompt.h"

#include <QHash>

using platform::Log;

namespace {

// Entries must be lower case, since cleanedValue lowers a value before the lookup. The whole value
// has to match: "None" is blanked, "none left" is kept.
const QStringList& placeholderValues()
{
    static const QStringList values = {"not found", "n/a", "na", "none", "null", "unknown",
                                       "not available", "not specified", "-"};
    return values;
}

// The answer's items by a key of their label; the first item keeps a key.
QHash<QString, OpenAIPreviewItem> indexBy(const QList<OpenAIPreviewItem>& items,
                                          QString (*key)(const QString& label))
{
    QHash<QString, OpenAIPreviewItem> index;
    for (const OpenAIPreviewItem& item : items) {
        const QString k = key(item.label);
        if (!index.contains(k))
            index.insert(k, item);
    }
    return index;
}

QString trimmedLabel(const QString& label)
{
    return label.trimmed();
}

QString canonicalTrimmedLabel(const QString& label)
{
    return LocalValueExtractor::canonicalLabel(label.trimmed());
}

OpenAIPreviewItem fromAnswer(const OpenAIPreviewItem& answer, const QString& label, LocalValueExtractor& extractor,
                             qsizetype index)
{
    OpenAIPreviewItem item = answer;
    // The expected label replaces the model's wording, so a hit by canonical form or position
    // still carries the request's label.
    item.label = label;
    item.value = PreviewValidation::cleanedValue(answer.value);
    if (item.value.isEmpty())
        item.value = extractor.localFallbackValue(label, index);
    // An explicit false from the model stands even when a local value was found. Without a value
    // the item is disabled whatever the model said.
    item.isEnabled = !item.value.isEmpty() && answer.isEnabled.value_or(true);
    return item;
}

OpenAIPreviewItem fromSourceAlone(const QString& label, const SmartFillRequest& request, LocalValueExtractor& extractor,
                                  qsizetype index)
{
    Log::line(QStringLiteral("OpenAISmartAIClient missing preview label: ") + label);
    OpenAIPreviewItem item;
    item.label = label;
    item.value = extractor.localFallbackValue(label, index);
    item.isEnabled = !item.value.isEmpty();
    const auto source = SmartFillPrompt::expectedSource(request, index);
    // Without an expected source the ID is present but empty, not absent.
    item.sourceID = source ? uuidJson(source->id).toString() : QString();
    item.rowOffset = 0;
    item.columnOffset = 0;
    return item;
}

} // namespace

QList<OpenAIPreviewItem> PreviewValidation::validatedPreviewItems(const QList<OpenAIPreviewItem>& items,
                                                                  const SmartFillRequest& request)
{
    const QStringList labels = SmartFillPrompt::expectedLabels(request).value_or(QStringList());
    if (labels.isEmpty())
        throw SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired);
    if (items.isEmpty())
        Log::line(QStringLiteral("OpenAISmartAIClient preview returned no items; filling expected labels as empty "
                                 "disabled items"));

    const auto byLabel = indexBy(items, trimmedLabel);
    const auto byCanonicalLabel = indexBy(items, canonicalTrimmedLabel);
    LocalValueExtractor extractor(request);
    QList<OpenAIPreviewItem> validated;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Only the lookup uses the trimmed label; the validated item keeps the label as the
        // request gave it.
        const QString label = labels.at(i).trimmed();
        std::optional<OpenAIPreviewItem> answer;
        // The exact match comes first because different labels can share a canonical form: "Price"
        // and "Price:" both give "price", yet each finds its own item here. Items are not used up,
        // so one item may serve several labels.
        if (const auto it = byLabel.constFind(label); it != byLabel.cend())
            answer = *it;
        else if (const auto it = byCanonicalLabel.constFind(canonicalTrimmedLabel(label)); it != byCanonicalLabel.cend())
            answer = *it;
        else
            answer = positionalFallbackItem(items, labels.size(), i);
        validated.append(answer ? fromAnswer(*answer, labels.at(i), extractor, i)
                                : fromSourceAlone(labels.at(i), request, extractor, i));
    }
    return validated;
}

QString PreviewValidation::cleanedValue(const QString& value)
{
    const QString cleaned = PreviewValueFormatter::singleLine(value).trimmed();
    if (placeholderValues().contains(cleaned.toLower()))
        return {};
    return cleaned;
}

bool PreviewValidation::isUsable(const OpenAIPreviewItem& item)
{
    // A placeholder counts as no value, so an enabled item with "N/A" is not usable.
    return item.isEnabled.value_or(true) && !cleanedValue(item.value).isEmpty();
}

std::optional<OpenAIPreviewItem> PreviewValidation::positionalFallbackItem(const QList<OpenAIPreviewItem>& items,
                                                                           qsizetype expectedCount, qsizetype index)
{
    // Positions mean something only when the counts agree: with 3 items for 3 labels, label 1
    // takes item 1, but with 2 items any of the labels may be the one left out. The range checks
    // keep at() valid.
    if (items.size() != expectedCount || index < 0 || index >= expectedCount)
        return std::nullopt;
    Log::line(QStringLiteral("OpenAISmartAIClient using positional preview fallback at index ") + QString::number(index));
    return items.at(index);
}
