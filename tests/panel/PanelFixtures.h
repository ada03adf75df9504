#pragma once

// Stores, sources and row descriptions shared by the paste panel's tests.

#include "FakePreviewCoordinator.h"
#include "paste/PasteManager.h"
#include "snippets/SnippetManager.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "panel/session/CandidateSessionController.h"
#include "platform/storage/UserDefaults.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "sources/SmartSourceManager.h"
#include "support/TestEnvironment.h"

#include <QStringList>
#include <QUuid>
#include <memory>
#include <variant>

namespace panelfixtures {

inline SmartSource source(const QString& title, const QString& rawText = {}, const QString& preview = {})
{
    SmartSource made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.rawText = rawText.isEmpty() ? title : rawText;
    made.preview = preview;
    made.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return made;
}

// A row as a short text: "q:text@index", "s:trigger" or "src:title".
inline QString describe(const CandidateItem& item)
{
    if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item.content))
        return QStringLiteral("q:%1@%2").arg(entry->text).arg(entry->sourceIndex);
    if (const auto* snippet = std::get_if<Snippet>(&item.content))
        return QStringLiteral("s:") + snippet->trigger;
    return QStringLiteral("src:") + std::get<SmartSource>(item.content).title;
}

inline QStringList describe(const QList<CandidateItem>& items)
{
    QStringList rows;
    for (const CandidateItem& item : items)
        rows.append(describe(item));
    return rows;
}

// The three stores on a private settings folder and fake platform, with the Smart Fill services of the
// preview: a sheet context store, a format instruction store and a coordinator the test answers, and the
// executor the panel's fills type through.
class Stores {
public:
    Stores()
    {
        history = std::make_unique<HistoryManager>();
        snippets = std::make_unique<SnippetManager>();
        sources = std::make_unique<SmartSourceManager>();
        formats = std::make_unique<SmartFormatInstructionStore>();
    }

    SmartFillPreviewServices smartFill()
    {
        return SmartFillPreviewServices{coordinator.generator(), contexts, *formats};
    }

    // The queue, newest first.
    void setQueue(const QStringList& newestFirst)
    {
        history->clear();
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
            history->add(*it);
    }
    void setSnippets(const QList<Snippet>& list) { snippets->snippets = list; }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    std::unique_ptr<HistoryManager> history;
    std::unique_ptr<SnippetManager> snippets;
    std::unique_ptr<SmartSourceManager> sources;
    std::unique_ptr<SmartFormatInstructionStore> formats;
    PermissionManager permissions;
    GoogleSheetsContextStore contexts{permissions};
    FakePreviewCoordinator coordinator;
    PasteManager pasteManager{permissions};
    SmartFillExecutor executor{pasteManager, permissions};
};

} // namespace panelfixtures
