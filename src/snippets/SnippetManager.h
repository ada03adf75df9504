#pragma once

#include "snippets/Snippet.h"

#include <QList>
#include <QString>
#include <optional>

// The saved snippets in the user's order, new ones last, with the paste panel's two searches. Read once,
// when the store is made, and written whole under "savedPermanentSnippets" at every change. Main thread
// only.
class SnippetManager {
public:
    static constexpr const char* storageKey = "savedPermanentSnippets";

    // Loads the stored snippets.
    SnippetManager();

    // The snippet editor removes entries itself and then calls save().
    QList<Snippet> snippets;

    // Replaces the snippet at a valid index, else appends it; then saves.
    void addOrUpdate(const Snippet& snippet, std::optional<int> index = std::nullopt);
    // An index outside the list is ignored.
    void deleteAt(int index);
    // Every snippet whose trigger or text contains the query (letter case ignored), trigger matches
    // first, otherwise in stored order. The empty query gives all snippets.
    QList<Snippet> search(const QString& query) const;
    // The snippets whose trigger contains the trimmed query: exact matches, then prefix matches, then by
    // trigger, then by position. A blank query gives nothing.
    QList<Snippet> searchByTrigger(const QString& query) const;

    void save();

private:
    void load();
};
