/*
 * Merges freshly extracted preview rows with the rows on display, so that ids and check marks
 * survive.
 */
#include "panel/session/PreviewRowMerge.h"

#include "smartfill/PreviewValueFormatter.h"

#include <QHash>

namespace PreviewRowMerge {

PreviewItem singleLined(PreviewItem item)
{
    item.label = PreviewValueFormatter::singleLine(item.label);
    item.value = PreviewValueFormatter::singleLine(item.value);
    return item;
}

PreviewItem revealed(const PreviewItem& shown, const PreviewItem& extracted)
{
    PreviewItem row = extracted;
    row.id = shown.id;
    // A value of nothing but spaces counts as untouched, so the extracted check mark applies.
    row.isEnabled = shown.value.trimmed().isEmpty() ? extracted.isEnabled : shown.isEnabled;
    return row;
}

QList<PreviewItem> keepingCheckMarks(const QList<PreviewItem>& shown, QList<PreviewItem> fresh)
{
    QHash<QString, bool> byLabel;
    for (const PreviewItem& row : shown)
        byLabel.insert(row.label, row.isEnabled);
    for (qsizetype index = 0; index < fresh.size(); ++index) {
        PreviewItem& row = fresh[index];
        // Position wins over label: with A checked and B unchecked on display, fresh rows B, A, A
        // come out checked, unchecked, checked.
        if (index < shown.size())
            row.isEnabled = shown.at(index).isEnabled;
        else
            row.isEnabled = byLabel.value(row.label, row.isEnabled);
    }
    return fresh;
}

} // namespace PreviewRowMerge
