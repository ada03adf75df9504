#pragma once

#include "panel/CandidatePopupState.h"
#include "platform/RunningApp.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"
#include "smartfill/model/SmartFillRequest.h"

#include <QMap>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class HistoryManager;
class SnippetManager;
class SmartSourceManager;
struct SmartSource;

// The paste panel's logic. It owns the panel's one state and is its only writer: it opens and closes
// it, builds the rows for the mode and search text, moves the selection, switches modes and deletes the
// selected entry from its store. After every change it hands a copy of the state to onUpdate,
// synchronously; operations that find nothing to do publish nothing. Main thread only.
class CandidateSessionController {
public:
    CandidateSessionController(HistoryManager& history, SnippetManager& snippets, SmartSourceManager& sources);

    // The interval between two preview rows revealed in order.
    const std::chrono::milliseconds bufferedPreviewRevealDelay{140};
    // Read by everyone, written only here.
    CandidatePopupState state;
    std::function<void(const CandidatePopupState&)> onUpdate;
    std::function<void(std::exception_ptr)> onPreviewError;
    std::function<void(std::exception_ptr)> onFormatError;
    // The preview request whose answers are still awaited, and the rows extracted for it that wait for
    // their turn to be shown.
    std::optional<SmartFillRequest> currentSmartFillRequest;
    QMap<int, PreviewItem> pendingPreviewItemsByIndex;
    bool isFlushingPendingPreviewItems = false;

    // A fresh state with the mode and rows: open, no search, first row selected, list collapsed.
    void open(PopupMode mode, QList<CandidateItem> items);
    // Closed, no rows, no search, no preview; mode, selection and scroll position are kept.
    void close();
    void updateSearch(const QString& query);
    // Tab: queue to Smart Source (search emptied), anything else to queue, the preview to Smart Source.
    void switchMode();
    // Asks for a Smart Fill preview of the source; the preview's own operations answer it.
    void requestPreview(SmartFillMode mode, const SmartSource& source, const std::optional<platform::RunningApp>& targetApp);
    // The source that Fill & Next continues with for the preview on display, or none.
    std::optional<SmartSource> continuationSourceForCurrentPreview(SmartFillMode mode) const;
    void moveSelection(bool up);
    void scrollSelection(bool down, int steps);
    void selectCandidate(int index);
    // Builds the rows again from the stores; see CandidateSelection::takeRows for the index.
    void rebuildCandidates(std::optional<int> preserveIndex);
    // Deletes the selected queue entry or Smart Source from its store; answers whether that store is now
    // empty. Snippet rows and the preview delete nothing.
    bool deleteSelectedItem();

private:
    void forgetPreviewInFlight();
    void publish();

    HistoryManager& history_;
    SnippetManager& snippets_;
    SmartSourceManager& sources_;
};
