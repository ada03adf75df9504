#pragma once

#include "panel/session/CandidatePopupState.h"
#include "platform/RunningApp.h"
#include "platform/Scheduler.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"
#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillResult.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CandidateSessionController;
class GoogleSheetsContextStore;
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

// What the preview session is given of the panel's state, which the list session owns: the state,
// written here only in its preview fields (and in the mode and selection that entering the preview
// sets), and the publication of a change, which goes out through the list session's one signal.
struct PreviewStateAccess {
    CandidatePopupState& state;
    std::function<void()> publish;
};

// The Smart Fill preview of the paste panel: the request with its placeholder rows, the extraction of
// its values with their reveal in row order, the user's edits and the format instructions. The list
// session makes it and hands it a clean slate at every open and close of the panel. Refusals and
// failures of a preview go to previewFailed(). Main thread only.
class SmartFillPreviewSession : public QObject {
    Q_OBJECT

public:
    // The interval between two preview rows revealed in order.
    static constexpr std::chrono::milliseconds bufferedPreviewRevealDelay{140};

    SmartFillPreviewSession(SmartSourceManager& sources, SmartFillPreviewServices smartFill, PreviewStateAccess panel);

    // The preview request whose answers are still awaited, if any.
    const std::optional<SmartFillRequest>& currentSmartFillRequest() const { return currentSmartFillRequest_; }
    // The rows extracted for it that wait for their turn to be shown, by row index.
    const QMap<int, PreviewItem>& pendingPreviewItemsByIndex() const { return pendingPreviewItemsByIndex_; }
    // The in-order reveal of waiting rows is running.
    bool isFlushingPendingPreviewItems() const { return isFlushingPendingPreviewItems_; }

    // The Smart Fill preview of the source for the selected cell, its column or its row, with the sheet
    // context taken from the store; refusals and failures go to previewFailed().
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

Q_SIGNALS:
    // A refused request, a failed cell extraction, or an answer with no item.
    void previewFailed(std::exception_ptr error);

private:
    // The list session forgets the preview in flight at every open and close of the panel.
    friend class CandidateSessionController;

    // Where an extraction task's value goes and what its log lines name.
    struct Extraction {
        bool isRow = true;
        // The header (row) or the source's title (column).
        QString name;
        // The row's label: the header, or the column's field name.
        QString label;
        std::optional<QUuid> fallbackSourceID;
    };

    // No request in flight, no waiting rows, no reveal running.
    void forgetPreviewInFlight();
    void makeCurrent(const SmartFillRequest& request);
    bool isCurrent(const QUuid& requestID) const;
    void publish();
    void fail(std::exception_ptr error);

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

    SmartSourceManager& sources_;
    SmartFillPreviewServices smartFill_;
    CandidatePopupState& state_;
    std::function<void()> publish_;
    std::optional<SmartFillRequest> currentSmartFillRequest_;
    QMap<int, PreviewItem> pendingPreviewItemsByIndex_;
    bool isFlushingPendingPreviewItems_ = false;
    // The next reveal step, while one is scheduled.
    std::optional<platform::Scheduler::TaskId> scheduledReveal_;
    // Delayed steps and awaited answers do nothing once the session is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
