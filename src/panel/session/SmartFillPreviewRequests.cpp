/*
 * Works out what a preview needs before and between its requests, without keeping any state. The
 * functions check that the sheet context suffices for the mode, predict the row labels, narrow a
 * request to one header or one source, and find the source that follows. Apart from the lookup of
 * format instructions, header and field names are compared or returned trimmed, and blank ones
 * count as missing.
 */
#include "panel/session/SmartFillPreviewRequests.h"

namespace SmartFillPreviewRequests {

namespace {

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

QStringList nonBlankHeaders(const SmartFillTargetContext& context)
{
    QStringList headers;
    for (const QString& header : context.neighboringHeaders) {
        const QString trimmed = header.trimmed();
        if (!trimmed.isEmpty())
            headers.append(trimmed);
    }
    return headers;
}

// The request for one field: its context narrowed to that field, and only that field's instruction.
SmartFillRequest oneFieldRequest(const SmartFillRequest& request, const QString& field, const QDateTime& now)
{
    SmartFillRequest sub = request;
    // A request without a context gets an empty one, so the field can be set either way.
    SmartFillTargetContext context = request.targetContext.value_or(SmartFillTargetContext{});
    context.fieldName = field;
    context.neighboringHeaders = {field};
    sub.targetContext = context;
    sub.formatInstructions.clear();
    // Looked up in the original request, as the copy has just been cleared. The key must equal the
    // field exactly; a name differing in case or spaces finds no instruction.
    if (const auto found = request.formatInstructions.constFind(field); found != request.formatInstructions.cend())
        sub.formatInstructions.insert(field, *found);
    sub.createdAt = now;
    return sub;
}

} // namespace

QStringList expectedPreviewLabels(SmartFillMode mode, const QList<SmartSource>& sources,
                                  const std::optional<SmartFillTargetContext>& context)
{
    if (!context)
        return {};
    if (mode == SmartFillMode::row)
        return nonBlankHeaders(*context);
    if (isBlank(context->fieldName))
        return {};
    const QString field = context->fieldName->trimmed();
    if (mode == SmartFillMode::cell)
        return {field};
    // Column mode shows one row per source, all under the same field: three sources and "Price"
    // give "Price" three times.
    return QStringList(sources.size(), field);
}

std::optional<qsizetype> fieldHeaderIndex(const SmartFillTargetContext& context)
{
    if (isBlank(context.fieldName))
        return std::nullopt;
    const QString field = context.fieldName->trimmed().toLower();
    // The index counts blank headers too, so it fits neighboringHeaders but not the filtered list:
    // "price" in {"", "Name", "Price"} gives 2.
    for (qsizetype index = 0; index < context.neighboringHeaders.size(); ++index) {
        if (context.neighboringHeaders.at(index).trimmed().toLower() == field)
            return index;
    }
    return std::nullopt;
}

std::optional<SmartFillUXError::Kind> validateContext(SmartFillMode mode,
                                                      const std::optional<SmartFillTargetContext>& context)
{
    // Tested first, so a missing context asks for a cell and not for more sheet context.
    if (!context || isBlank(context->activeCell))
        return SmartFillUXError::Kind::selectSheetCellFirst;
    // Row mode fills by headers and needs one that is not blank; the other modes need the field
    // name.
    if (mode == SmartFillMode::row ? nonBlankHeaders(*context).isEmpty() : isBlank(context->fieldName))
        return SmartFillUXError::Kind::sheetContextRequired;
    return std::nullopt;
}

SmartFillRequest headerSubRequest(const SmartFillRequest& request, const QString& header, const QDateTime& now)
{
    SmartFillRequest sub = oneFieldRequest(request, header, now);
    // The sources stay those of the whole request; only the field is narrowed.
    sub.mode = SmartFillMode::row;
    return sub;
}

SmartFillRequest sourceSubRequest(const SmartFillRequest& request, const SmartSource& source, const QString& field,
                                  const QDateTime& now)
{
    SmartFillRequest sub = oneFieldRequest(request, field, now);
    // One field from one source is a single cell's worth of work, whatever mode the whole request
    // has.
    sub.mode = SmartFillMode::cell;
    sub.selectedSource = source;
    sub.sources = {source};
    return sub;
}

// Finds the selected source by id, then by URL, then by title and text together, and returns the
// one stored after it. With A, B, C stored, B leads to C, and C leads to nothing, as the search
// does not wrap around.
std::optional<SmartSource> nextSource(const std::optional<SmartSource>& selected, const QList<SmartSource>& stored)
{
    if (!selected)
        return std::nullopt;
    auto position = std::find_if(stored.cbegin(), stored.cend(),
                                 [&](const SmartSource& source) { return source.id == selected->id; });
    // Without a URL on the selected source this step is skipped, since two sources that both lack
    // one would compare equal.
    if (position == stored.cend() && selected->sourceURL) {
        position = std::find_if(stored.cbegin(), stored.cend(),
                                [&](const SmartSource& source) { return source.sourceURL == selected->sourceURL; });
    }
    if (position == stored.cend()) {
        position = std::find_if(stored.cbegin(), stored.cend(), [&](const SmartSource& source) {
            return source.title == selected->title && source.rawText == selected->rawText;
        });
    }
    if (position == stored.cend()) {
        // Not stored (any more): the first stored source other than it.
        const auto other = std::find_if(stored.cbegin(), stored.cend(),
                                        [&](const SmartSource& source) { return source.id != selected->id; });
        return other == stored.cend() ? std::nullopt : std::optional(*other);
    }
    // Safe to advance, because the end position has returned above.
    ++position;
    return position == stored.cend() ? std::nullopt : std::optional(*position);
}

} // namespace SmartFillPreviewRequests
