/*
 * Produces the strings to paste, either from one list row by the kind its variant holds, or from
 * the whole queue turned round.
 */
#include "panel/session/CandidatePaste.h"

#include <ranges>

namespace CandidatePaste {

std::optional<QString> text(const CandidateItem& item)
{
    if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item.content))
        return entry->text;
    if (const auto* snippet = std::get_if<Snippet>(&item.content))
        return snippet->text;
    return std::nullopt;
}

QString wholeQueue(const QStringList& queue, QChar separator)
{
    QStringList oldestFirst;
    oldestFirst.reserve(queue.size());
    for (const QString& entry : std::views::reverse(queue))
        oldestFirst.append(entry);
    // A queue of c, b, a becomes a, b, c; an empty queue gives an empty string.
    return oldestFirst.join(separator);
}

} // namespace CandidatePaste
