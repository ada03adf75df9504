#pragma once

#include "smartfill/model/SmartFillMode.h"
#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillTargetContext.h"
#include "smartfill/model/SmartFillUXError.h"
#include "sources/SmartSource.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// How a Smart Fill preview is asked for: the rows it expects, the refusals, and the one-value requests a
// row or column preview is split into. Plain functions of their arguments.
namespace SmartFillPreviewRequests {

// One label per expected row: the field name for a cell, the field name once per source for a column,
// the non-blank headers for a row (all trimmed). None without a context, or without a field name for a
// cell or a column.
QStringList expectedPreviewLabels(SmartFillMode mode, const QList<SmartSource>& sources,
                                  const std::optional<SmartFillTargetContext>& context);

// The position of the first header equal to the field name (trimmed, compared in lower case); none when
// the field name is blank or no header matches.
std::optional<qsizetype> fieldHeaderIndex(const SmartFillTargetContext& context);

// The first refusal that applies to a request of the mode with the context, or none.
std::optional<SmartFillUXError::Kind> validateContext(SmartFillMode mode,
                                                      const std::optional<SmartFillTargetContext>& context);

// The one-value request of a row preview's task for `header`: a row request whose only field is the
// header, with the header's own instruction.
SmartFillRequest headerSubRequest(const SmartFillRequest& request, const QString& header, const QDateTime& now);
// The one-value request of a column preview's task for `source`: a cell request of the field `field`
// that reads that source alone.
SmartFillRequest sourceSubRequest(const SmartFillRequest& request, const SmartSource& source, const QString& field,
                                  const QDateTime& now);

// The stored source after `selected` (found by id, else by address, else by title and text), none after
// the last; the first stored source when `selected` is not stored; none without a selected source.
std::optional<SmartSource> nextSource(const std::optional<SmartSource>& selected, const QList<SmartSource>& stored);

} // namespace SmartFillPreviewRequests
