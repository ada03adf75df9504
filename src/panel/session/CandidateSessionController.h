#pragma once

#include "panel/session/CandidatePopupState.h"
#include "platform/RunningApp.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"
#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillResult.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class GoogleSheetsContextStore;
class HistoryManager;
class SnippetManager;
class SmartFormatInstructionStore;
class SmartSourceManager;
struct SmartSource;

// What the Smart Fill preview asks of the Smart Fill services.
struct SmartFillPreviewServices {
    // The preview values of a request, as the Smart Fill coordinator answers them.
    std::function<QCoro::Task<SmartFillResult>(SmartFillRequest)> generatePreview;
    // The sheet context the browser extension pushed, taken once per push.
    GoogleSheetsContextStore& contextStore;
    // The user's format instructions, restored for a new preview and saved as they are typed.
    SmartFormatInstructionStore& formatStore;
};

// The paste panel's logic. It owns the panel's one state and is its only writer: it opens and closes
// it, builds the rows for the mode and search text, moves the selection, switches modes and deletes the
// selected entry from its store, and runs the Smart Fill preview: the request, the extraction of its
// values with their reveal in row order, the user's edits and the format instructions. After every change
// it hands a copy of the state to onUpdate, synchronously; operations that find nothing to do publish
// nothing. Main thread only.
class CandidateSessionController {
public:
    CandidateSessionController(HistoryManager& history, SnippetManager& snippets, SmartSourceManager& sources,
                               SmartFillPreviewServices smartFill);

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
    // The Smart Fill preview of the source for the selected cell, its column or its row, with the sheet
    // context taken from the store; refusals and failures go to onPreviewError.
    void requestPreview(SmartFillMode mode, const SmartSource& source, const std::optional<platform::RunningApp>& targetApp);
    // Shows a cell preview's answer.
    void displayPreview(const SmartFillResult& result);
    // The source that Fill & Next continues with for the preview on display, or none.
    std::optional<SmartSource> continuationSourceForCurrentPreview(SmartFillMode mode) const;
    // The stored source after the one on display, or none.
    std::optional<SmartSource> nextSourceForCurrentPreview() const;

    // The user's edits of the preview: a row's value and check mark, and the format instructions, which
    // are saved as they are typed.
    void updatePreviewItem(const QUuid& id, const std::optional<QString>& value, std::optional<bool> isEnabled);
    void updateFormatInstruction(const QString& label, const QString& instruction);
    void updateCommonFormatInstruction(const QString& instruction);
    // Saves the instructions and asks for the whole preview again with them, keeping the user's check
    // marks; the number of new rows (0 without a preview). None when the preview on display changed while
    // the answer was awaited: the answer is dropped. Throws the coordinator's error, or
    // SmartFillUXError(noPreviewItems) for an answer without items; the rows then stay as they are.
    QCoro::Task<std::optional<int>> applyFormatInstructions();
    void moveSelection(bool up);
    void scrollSelection(bool down, int steps);
    void selectCandidate(int index);
    // Builds the rows again from the stores; see CandidateSelection::takeRows for the index.
    void rebuildCandidates(std::optional<int> preserveIndex);
    // Deletes the selected queue entry or Smart Source from its store; answers whether that store is now
    // empty. Snippet rows and the preview delete nothing.
    bool deleteSelectedItem();

private:
    // Where an extraction task's value goes and what its log lines name.
    struct Extraction {
        bool isRow = true;
        // The header (row) or the source's title (column).
        QString name;
        // The row's label: the header, or the column's field name.
        QString label;
        std::optional<QUuid> fallbackSourceID;
    };

    void forgetPreviewInFlight();
    void makeCurrent(const SmartFillRequest& request);
    bool isCurrent(const QUuid& requestID) const;
    void publish();

    // The request.
    QMap<QString, QString> restoredFormatInstructions(SmartFillMode mode, const QList<SmartSource>& sources,
                                                      const std::optional<SmartFillTargetContext>& context) const;
    void displayPendingPreview(const SmartFillRequest& request);
    QCoro::Task<> runCellTask(SmartFillRequest request);
    // Ends every row still waiting, or one row, empty and unchecked, with the reason.
    void failUnfinishedRows(const QString& reason);
    void failRow(int index, const QString& reason);
    // The state of a preview whose rows are all final: these rows, nothing loading, no failure.
    void showFinishedRows(SmartFillMode mode, const QList<PreviewItem>& rows, const QString& commonInstruction);

    // The extraction, one task per header or source, and the reveal in row order.
    void generateRowPreviewByHeader(const SmartFillRequest& request);
    void generateColumnPreviewBySource(const SmartFillRequest& request);
    QCoro::Task<> runExtraction(SmartFillRequest subRequest, QUuid requestID, int index, int total,
                                Extraction extraction);
    void applyPreviewItem(PreviewItem item, const QUuid& requestID, int index, int total);
    void markPreviewItemFinished(const QUuid& requestID, int index, const QString& reason);
    void flushNextPendingPreviewItem(const QUuid& requestID, int total);
    void updatePreviewLoadingState(int total);
    std::optional<int> nextUnfinishedPreviewIndex() const;

    HistoryManager& history_;
    SnippetManager& snippets_;
    SmartSourceManager& sources_;
    SmartFillPreviewServices smartFill_;
    // The next reveal step, while one is scheduled.
    std::optional<quint64> scheduledReveal_;
    // Delayed steps and awaited answers do nothing once the controller is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
