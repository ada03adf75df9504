/*
 * Turns each action in the list into a change of the one state_ followed by publish(). Search,
 * mode switches and deletions meet in rebuildCandidates, which builds rows from the current mode,
 * query and stores and lets takeRows place the selection, so mode and query must be set before it
 * runs. Selection moves skip the rebuild and publish only when something changed.
 */
#include "panel/session/CandidateSessionController.h"

#include "snippets/SnippetManager.h"
#include "stores/HistoryManager.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSelection.h"
#include "sources/SmartSourceManager.h"

// state_ is declared before preview_, so it is built first and destroyed last; the access handed
// over here depends on that.
CandidateSessionController::CandidateSessionController(HistoryManager& history, SnippetManager& snippets,
                                                       SmartSourceManager& sources, SmartFillPreviewServices smartFill)
    : history_(history)
    , snippets_(snippets)
    , sources_(sources)
    , preview_(sources, std::move(smartFill), PreviewStateAccess{state_, [this] { publish(); }})
{
}

void CandidateSessionController::open(PopupMode mode, QList<CandidateItem> items)
{
    preview_.forgetPreviewInFlight();
    state_.reset(mode, std::move(items));
    publish();
}

void CandidateSessionController::close()
{
    preview_.forgetPreviewInFlight();
    state_.close();
    publish();
}

void CandidateSessionController::updateSearch(const QString& query)
{
    state_.query = query;
    rebuildCandidates(std::nullopt);
}

void CandidateSessionController::switchMode()
{
    switch (state_.mode) {
    case PopupMode::queue:
        state_.mode = PopupMode::smartSource;
        // Only the step from the queue empties the search; the other two carry the text into the
        // rebuild below.
        state_.query.clear();
        break;
    case PopupMode::snippet:
    case PopupMode::smartSource:
        state_.mode = PopupMode::queue;
        break;
    case PopupMode::smartFillPreview:
        // The preview fields stay; nothing shows them outside the preview, and open or close clears them.
        state_.mode = PopupMode::smartSource;
        break;
    }
    rebuildCandidates(std::nullopt);
}

void CandidateSessionController::moveSelection(bool up)
{
    if (CandidateSelection::moveSelection(state_, up))
        publish();
}

void CandidateSessionController::scrollSelection(bool down, int steps)
{
    if (CandidateSelection::scrollSelection(state_, down, steps))
        publish();
}

void CandidateSessionController::selectCandidate(int index)
{
    if (CandidateSelection::selectCandidate(state_, index))
        publish();
}

void CandidateSessionController::rebuildCandidates(std::optional<int> preserveIndex)
{
    CandidateSelection::takeRows(
        state_, CandidateRows::rows(state_.mode, state_.query, history_.items(), snippets_, sources_.sources),
        preserveIndex);
    publish();
}

bool CandidateSessionController::deleteSelectedItem()
{
    if (state_.selectedIndex < 0 || state_.selectedIndex >= state_.items.size())
        return false;
    const int selected = state_.selectedIndex;
    const CandidateItem& item = state_.items.at(selected);
    if (state_.mode == PopupMode::smartSource) {
        if (const auto* source = std::get_if<SmartSource>(&item.content)) {
            // The source pointer leads into state_.items, which the rebuild replaces, so the id is
            // taken out by value.
            const QUuid id = source->id;
            sources_.remove(id);
            // Keeping the index selects the row that moves up into the gap; deleting the last of 5
            // rows, index 4, selects index 3.
            rebuildCandidates(selected);
            // The answer is about the store, not the list: a search that matches nothing more
            // still gives false while other sources are stored.
            return sources_.sources.isEmpty();
        }
    } else if (state_.mode == PopupMode::queue) {
        if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item.content)) {
            // The queue may have moved on since the rows were built: delete the entry shown, or nothing.
            if (const auto index = CandidateRows::currentQueueIndex(history_.items(), *entry))
                history_.deleteAt(*index);
            // This runs even when nothing was deleted, so an outdated list is replaced by the
            // queue's present rows.
            rebuildCandidates(selected);
            return history_.items().isEmpty();
        }
    }
    return false;
}

void CandidateSessionController::publish()
{
    Q_EMIT updated(state_);
}
