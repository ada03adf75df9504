/*
 * Builds the panel's rows from the queue, the snippets and the Smart Sources, and picks the mode
 * to open in. The rows are copies taken at one moment, so a queue row carries its position, and
 * currentQueueIndex later matches that position and the text against the queue as it is then.
 */
#include "panel/session/CandidateRows.h"

#include "snippets/SnippetManager.h"
#include "sources/SmartSource.h"

namespace CandidateRows {

namespace {

QList<CandidateItem> snippetRows(const QList<Snippet>& snippets)
{
    QList<CandidateItem> rows;
    rows.reserve(snippets.size());
    for (const Snippet& snippet : snippets)
        rows.append(CandidateItem::snippet(snippet));
    return rows;
}

// The query must already be in lower case, since only the source's own texts are lowered here; the
// caller lowers it once for the whole list.
bool sourceMatches(const SmartSource& source, const QString& loweredQuery)
{
    return source.title.toLower().contains(loweredQuery) || source.rawText.toLower().contains(loweredQuery);
}

} // namespace

PopupMode openingMode(bool queueIsEmpty, bool snippetsAreEmpty, bool sourcesAreEmpty)
{
    if (!queueIsEmpty || !snippetsAreEmpty)
        return PopupMode::queue;
    // With nothing to list at all, the panel still opens in queue mode, with no rows.
    return sourcesAreEmpty ? PopupMode::queue : PopupMode::smartSource;
}

QList<CandidateItem> queueRows(const QStringList& queue)
{
    QList<CandidateItem> rows;
    rows.reserve(queue.size());
    for (qsizetype i = 0; i < queue.size(); ++i)
        rows.append(CandidateItem::queue(queue.at(i), int(i)));
    return rows;
}

QList<CandidateItem> sourceRows(const QList<SmartSource>& sources)
{
    QList<CandidateItem> rows;
    rows.reserve(sources.size());
    for (const SmartSource& source : sources)
        rows.append(CandidateItem::smartSource(source));
    return rows;
}

QList<CandidateItem> rows(PopupMode mode, const QString& query, const QStringList& queue,
                          const SnippetManager& snippets, const QList<SmartSource>& sources)
{
    switch (mode) {
    case PopupMode::queue:
        // Typing in queue mode replaces the queue entries with snippets, so a row here need not be
        // a QueueEntry.
        return query.isEmpty() ? queueRows(queue) : snippetRows(snippets.searchByTrigger(query));
    case PopupMode::snippet:
        return snippetRows(snippets.search(query));
    case PopupMode::smartSource: {
        if (query.isEmpty())
            return sourceRows(sources);
        const QString lowered = query.toLower();
        QList<CandidateItem> found;
        for (const SmartSource& source : sources) {
            if (sourceMatches(source, lowered))
                found.append(CandidateItem::smartSource(source));
        }
        return found;
    }
    // Listed without a default, so the compiler can warn when a new mode is not handled.
    case PopupMode::smartFillPreview:
        break;
    }
    return {};
}

std::optional<int> currentQueueIndex(const QStringList& queue, const CandidateItem::QueueEntry& entry)
{
    const int count = int(queue.size());
    for (int distance = 0; distance < count; ++distance) {
        // An entry listed at 2 is found at 3 after one new capture: distance 0 tries 2, distance 1
        // tries 3 before 1. Higher positions go first because new entries push older ones up,
        // which matters when the same text is queued twice.
        for (const int index : {entry.sourceIndex + distance, entry.sourceIndex - distance}) {
            // The range test must come before at(), which requires a valid index; the search steps
            // past both ends of the queue.
            if (index >= 0 && index < count && queue.at(index) == entry.text)
                return index;
        }
    }
    return std::nullopt;
}

} // namespace CandidateRows
