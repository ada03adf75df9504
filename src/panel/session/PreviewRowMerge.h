#pragma once

#include "smartfill/model/PreviewItem.h"

#include <QList>

// How new values meet the preview rows on display without undoing what the user did to them.
namespace PreviewRowMerge {

// The item with its label and value on one line.
PreviewItem singleLined(PreviewItem item);

// A row revealed in place: it keeps the id of the row on display and takes everything else from the
// extracted item, except the check mark the user set on a row they typed into before its turn.
PreviewItem revealed(const PreviewItem& shown, const PreviewItem& extracted);

// New rows that keep the user's check marks: the old row's at the same position, else the last old row's
// of the same label, else the item's own.
QList<PreviewItem> keepingCheckMarks(const QList<PreviewItem>& shown, QList<PreviewItem> fresh);

} // namespace PreviewRowMerge
