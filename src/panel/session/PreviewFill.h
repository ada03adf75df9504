#pragma once

#include "common/WaitScope.h"
#include "panel/session/CandidatePopupState.h"
#include "platform/RunningApp.h"
#include "smartfill/bridge/GoogleSheetsContext.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"
#include "sources/SmartSource.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CandidatePanelHost;
class GoogleSheetsContextStore;
class SmartFillExecutor;

// The actions that end a Smart Fill preview, for the paste panel's window: Fill types the preview into
// the sheet, Fill & Next then moves the sheet's selection on, waits until the browser extension reports
// the move and opens the preview of the next source, and Auto Fill repeats Fill & Next over the Smart
// Sources in row mode. Main thread only; the fill runs as a task whose waits never block the thread.
class PreviewFill {
public:
    using Target = std::optional<platform::RunningApp>;

    // What the fill asks of the window that shows the preview.
    struct Window {
        // The panel's host (PanelHosting), or none once it is gone.
        std::function<CandidatePanelHost*()> host;
        // An edit open in a preview row reaches the panel's state.
        std::function<void()> commitActivePreviewEdits;
        // Enables or disables the Fill, Fill & Next and Close buttons.
        std::function<void(bool)> setFillButtonsEnabled;
        std::function<void(bool isVisible, const CandidatePopupState&)> updateAutoFillFooterControls;
    };

    // Fill & Next: how long the sheet's selection may take to move, and the pause between two looks.
    static constexpr std::chrono::milliseconds rowAdvanceTimeout{1200};
    static constexpr std::chrono::milliseconds columnAdvanceTimeout{1600};
    static constexpr std::chrono::milliseconds advancePollInterval{80};

    PreviewFill(Window window, SmartFillExecutor& executor, GoogleSheetsContextStore& contexts);

    // A fill task is running; a second Fill is ignored.
    bool isFilling = false;
    bool isAutoFilling = false;
    // Auto Fill has started the fill of the current preview and that fill has not finished.
    bool isAutoFillExecutionInProgress = false;
    // The panel is closing for a fill about to type: the one close that Auto Fill goes on through.
    bool isClosingForFill = false;

    // Fill (Return), Fill & Next (Ctrl+Return) and their Auto Fill steps.
    void executeFill(bool shouldContinueToNextSource, bool triggeredByAutoFill);
    // Cell mode: a checked row; column and row mode: any row, checked or not.
    static bool hasFillablePreviewItems(const QList<PreviewItem>& items, SmartFillMode mode);
    // The reason of the first row when every row of the preview failed (no value could be had for any).
    static std::optional<QString> everyRowFailed(const CandidatePopupState& state);
    // Whether the sheet's selection has moved away from `previous` for a Fill & Next of that mode.
    static bool hasSheetContextAdvanced(const std::optional<GoogleSheetsContext>& previous,
                                        const std::optional<GoogleSheetsContext>& current, SmartFillMode mode);
    // Looks at the sheet context at once and every 80 ms until it has moved, for at most 1.2 s (row) or
    // 1.6 s (column); at once in cell mode.
    QCoro::Task<> waitForSheetContextAdvance(std::optional<GoogleSheetsContext> previous, SmartFillMode mode);

    // The Auto Fill button: starts Auto Fill on the selected Smart Source, or stops it.
    void didClickAutoFill();
    void stopAutoFill(bool showFeedback);
    // Given every new panel state: starts the fill of an Auto Fill preview once it has finished loading.
    void handleAutoFillUpdate(const CandidatePopupState& state);

private:
    // What a fill task takes when it starts; it reads no later panel state.
    struct FillTask {
        SmartFillMode mode = SmartFillMode::cell;
        QList<PreviewItem> items;
        Target targetApp;
        bool shouldContinueToNextSource = false;
        bool triggeredByAutoFill = false;
        std::optional<SmartSource> continuationSource;
        std::optional<GoogleSheetsContext> contextBeforeFill;
    };

    QCoro::Task<> runFill(FillTask task);
    void finishFill(bool triggeredByAutoFill, bool wentOn);
    void failFill(bool triggeredByAutoFill, const QString& message);
    void refreshAutoFillButton();
    void showMessage(const QString& message, bool smartStyle = false);

    Window window_;
    SmartFillExecutor& executor_;
    GoogleSheetsContextStore& contexts_;
    // A poll still waiting ends when the fill goes, after lifetime_ has told it so.
    WaitScope waits_;
    // Delayed steps do nothing once the window is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
