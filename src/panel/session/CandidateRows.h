#pragma once

#include "panel/session/CandidateItem.h"
#include "panel/session/PopupMode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SnippetManager;
struct SmartSource;

// Which rows the paste panel lists: the mode it opens in, the rows of a mode and search text, and where
// a listed queue entry sits in the queue now.
namespace CandidateRows {

// Queue mode while the queue or the snippets hold anything, else Smart Source mode when there are
// sources, else queue mode.
PopupMode openingMode(bool queueIsEmpty, bool snippetsAreEmpty, bool sourcesAreEmpty);

// Every queue entry in queue order, each with its position.
QList<CandidateItem> queueRows(const QStringList& queue);
// Every Smart Source in store order.
QList<CandidateItem> sourceRows(const QList<SmartSource>& sources);

// The rows of a mode for a search text:
// - queue: the queue entries without a search, else the snippets found by trigger;
// - snippet: the snippets the snippet search finds (all of them without a search);
// - Smart Source: the sources whose title or raw text contains the search text, letter case ignored;
// - preview: none.
QList<CandidateItem> rows(PopupMode mode, const QString& query, const QStringList& queue,
                          const SnippetManager& snippets, const QList<SmartSource>& sources);

// The position the listed entry has in the queue now. The queue may have changed since the rows were
// built (a capture puts a new entry first, the limit drops the oldest): the entry is found by its text,
// at its old position or, failing that, at the nearest position holding the same text, later positions
// first. None when the entry is no longer in the queue.
std::optional<int> currentQueueIndex(const QStringList& queue, const CandidateItem::QueueEntry& entry);

} // namespace CandidateRows
