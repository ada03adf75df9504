#pragma once

#include "snippets/Snippet.h"
#include "sources/SmartSource.h"

#include <QString>
#include <variant>

// One row of the paste panel's list: a queue entry, a saved snippet or a Smart Source.
struct CandidateItem {
    // A queue entry with its position in the queue (newest first) when the list was built; deleting or
    // consuming the entry uses that position.
    struct QueueEntry {
        QString text;
        int sourceIndex = 0;
    };

    std::variant<QueueEntry, Snippet, SmartSource> content;

    static CandidateItem queue(QString text, int sourceIndex) { return {QueueEntry{std::move(text), sourceIndex}}; }
    static CandidateItem snippet(Snippet snippet) { return {std::move(snippet)}; }
    static CandidateItem smartSource(SmartSource source) { return {std::move(source)}; }
};
