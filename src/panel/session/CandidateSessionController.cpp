#include "panel/session/CandidateSessionController.h"

#include "snippets/SnippetManager.h"
#include "stores/HistoryManager.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSelection.h"
#include "platform/Scheduler.h"
#include "sources/SmartSourceManager.h"

CandidateSessionController::CandidateSessionController(HistoryManager& history, SnippetManager& snippets,
                                                       SmartSourceManager& sources, SmartFillPreviewServices smartFill)
    : history_(history)
    , snippets_(snippets)
    , sources_(sources)
    , smartFill_(std::move(smartFill))
{
}

void CandidateSessionController::open(PopupMode mode, QList<CandidateItem> items)
{
    forgetPreviewInFlight();
    state.reset(mode, std::move(items));
    publish();
}

void CandidateSessionController::close()
{
    forgetPreviewInFlight();
    state.close();
    publish();
}

void CandidateSessionController::updateSearch(const QString& query)
{
    state.query = query;
    rebuildCandidates(std::nullopt);
}

void CandidateSessionController::switchMode()
{
    switch (state.mode) {
    case PopupMode::queue:
        state.mode = PopupMode::smartSource;
        state.query.clear();
        break;
    case PopupMode::snippet:
    case PopupMode::smartSource:
        state.mode = PopupMode::queue;
        break;
    case PopupMode::smartFillPreview:
        // The preview fields stay; nothing shows them outside the preview, and open or close clears them.
        state.mode = PopupMode::smartSource;
        break;
    }
    rebuildCandidates(std::nullopt);
}

void CandidateSessionController::moveSelection(bool up)
{
    if (CandidateSelection::moveSelection(state, up))
        publish();
}

void CandidateSessionController::scrollSelection(bool down, int steps)
{
    if (CandidateSelection::scrollSelection(state, down, steps))
        publish();
}

void CandidateSessionController::selectCandidate(int index)
{
    if (CandidateSelection::selectCandidate(state, index))
        publish();
}

void CandidateSessionController::rebuildCandidates(std::optional<int> preserveIndex)
{
    CandidateSelection::takeRows(
        state, CandidateRows::rows(state.mode, state.query, history_.items(), snippets_, sources_.sources),
        preserveIndex);
    publish();
}

bool CandidateSessionController::deleteSelectedItem()
{
    if (state.selectedIndex < 0 || state.selectedIndex >= state.items.size())
        return false;
    const int selected = state.selectedIndex;
    const CandidateItem& item = state.items.at(selected);
    if (state.mode == PopupMode::smartSource) {
        if (const auto* source = std::get_if<SmartSource>(&item.content)) {
            const QUuid id = source->id;
            sources_.remove(id);
            rebuildCandidates(selected);
            return sources_.sources.isEmpty();
        }
    } else if (state.mode == PopupMode::queue) {
        if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item.content)) {
            // The queue may have moved on since the rows were built: delete the entry shown, or nothing.
            if (const auto index = CandidateRows::currentQueueIndex(history_.items(), *entry))
                history_.deleteAt(*index);
            rebuildCandidates(selected);
            return history_.items().isEmpty();
        }
    }
    return false;
}

void CandidateSessionController::forgetPreviewInFlight()
{
    currentSmartFillRequest.reset();
    pendingPreviewItemsByIndex.clear();
    isFlushingPendingPreviewItems = false;
    // A reveal step scheduled for the old preview would end the next preview's reveal chain early.
    if (scheduledReveal_)
        platform::scheduler().cancel(*scheduledReveal_);
    scheduledReveal_.reset();
}

void CandidateSessionController::publish()
{
    if (onUpdate)
        onUpdate(state);
}
