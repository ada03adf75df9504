/*
 * Carries a preview from the Fill button to the sheet and, when asked, on to the next source.
 * executeFill checks the panel's state, packs what it needs into a FillTask, closes the panel and
 * starts runFill, which types, moves the sheet's selection, waits for the move and presents the
 * next preview. Auto Fill closes this circle: handleAutoFillUpdate sees that preview finish
 * loading and calls executeFill again. The public flags tie the steps together, and finishFill or
 * failFill clears them before another fill can start.
 */
#include "panel/session/PreviewFill.h"

#include "common/Coroutines.h"
#include "common/CallbackAwaiter.h"
#include "common/Cancelled.h"
#include "common/GraphemeText.h"
#include "panel/session/CandidatePanelHost.h"
#include "panel/session/CandidateSessionController.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/SmartFillExecutorError.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

using platform::Log;

namespace {

QString fillName(SmartFillMode mode)
{
    switch (mode) {
    case SmartFillMode::cell:
        return QStringLiteral("Cell Fill");
    case SmartFillMode::column:
        return QStringLiteral("Fill Column");
    case SmartFillMode::row:
        return QStringLiteral("Fill Row");
    }
    return {};
}

// The HUD's words for a failed fill.
QString failureMessage(const SmartFillExecutorError& error)
{
    switch (error.kind()) {
    case SmartFillExecutorError::Kind::desktopAccessMissing:
        return QStringLiteral("Accessibility Required");
    case SmartFillExecutorError::Kind::targetNotFocused:
        return QStringLiteral("Smart Fill Stopped: Sheet Lost Focus");
    // Has no words of its own and takes the general message below.
    case SmartFillExecutorError::Kind::fillInProgress:
        break;
    }
    return QStringLiteral("Smart Fill Failed");
}

} // namespace

PreviewFill::PreviewFill(Window window, SmartFillExecutor& executor, GoogleSheetsContextStore& contexts)
    : window_(std::move(window))
    , executor_(executor)
    , contexts_(contexts)
{
}

// Fill.

void PreviewFill::executeFill(bool shouldContinueToNextSource, bool triggeredByAutoFill)
{
    // Must come before the state is read, or text still being edited in a row would be missing
    // from the fill.
    window_.commitActivePreviewEdits();
    CandidatePanelHost* host = window_.host();
    if (!host)
        return;
    const CandidatePopupState state = host->controller().state();
    // Nothing can be typed yet, so Fill during loading closes the panel instead.
    if (state.isPreviewLoading) {
        host->cancelCandidateMode();
        return;
    }
    if (isFilling || !state.smartFillMode)
        return;
    const SmartFillMode mode = *state.smartFillMode;
    // Tested ahead of hasFillablePreviewItems, which in row and column mode accepts a list of
    // nothing but failed rows.
    if (const std::optional<QString> failure = everyRowFailed(state)) {
        // Typing nothing and moving on would walk the sheet down for nothing; the user learns why instead.
        Log::line(QStringLiteral("Preview Fill stopped: every row failed: ") + *failure);
        // Stopped without feedback so that the failure reason is the message shown; for a fill
        // started by hand with Auto Fill off this does nothing.
        stopAutoFill(false);
        showMessage(*failure, true);
        return;
    }
    if (!hasFillablePreviewItems(state.previewItems, mode)) {
        if (triggeredByAutoFill)
            stopAutoFill(false);
        showMessage(QStringLiteral("Nothing to Fill"));
        return;
    }

    isFilling = true;
    window_.setFillButtonsEnabled(false);
    Log::line(QStringLiteral("Preview Fill requested: mode=") + fillName(mode));
    // The log gets the label and the length of the value, not the value itself.
    for (const PreviewItem& item : state.previewItems) {
        if (item.isEnabled)
            Log::line(QStringLiteral("Enabled item: ") + item.label + QStringLiteral(", valueChars=")
                      + QString::number(GraphemeText::count(item.value)));
    }

    // The task is filled completely before the panel closes, because closing clears the preview
    // from the state.
    FillTask task;
    task.mode = mode;
    task.items = state.previewItems;
    // A failed row is never typed, even when the user checked it without giving it a value.
    for (PreviewItem& item : task.items) {
        if (state.previewFailures.contains(item.id))
            item.isEnabled = false;
    }
    task.targetApp = host->previousActiveApp();
    task.shouldContinueToNextSource = shouldContinueToNextSource;
    task.triggeredByAutoFill = triggeredByAutoFill;
    // Taken before any key is typed, as the starting point that waitForSheetContextAdvance
    // compares against.
    task.contextBeforeFill = contexts_.latestContext;
    if (shouldContinueToNextSource) {
        // Has to be asked while the current preview still exists.
        task.continuationSource = host->controller().preview().continuationSourceForCurrentPreview(mode);
        Log::line(QStringLiteral("Preview Fill & Next requested: mode=") + rawValue(mode)
                  + QStringLiteral(", hasContinuationSource=") + Log::boolText(task.continuationSource.has_value()));
    }
    // The panel closes before any key is typed.
    isClosingForFill = true;
    // The flag is set just around this call, so whatever reacts to the close while it runs can
    // tell it from a close by the user.
    host->cancelCandidateMode();
    isClosingForFill = false;
    startDetached(runFill(std::move(task)), QStringLiteral("PreviewFill"));
}

std::optional<QString> PreviewFill::everyRowFailed(const CandidatePopupState& state)
{
    // An empty list would pass the loop below as if every row had failed, and first() needs at
    // least one row.
    if (state.previewItems.isEmpty())
        return std::nullopt;
    for (const PreviewItem& item : state.previewItems) {
        if (!state.previewFailures.contains(item.id))
            return std::nullopt;
    }
    return state.previewFailures.value(state.previewItems.first().id);
}

bool PreviewFill::hasFillablePreviewItems(const QList<PreviewItem>& items, SmartFillMode mode)
{
    if (mode == SmartFillMode::cell)
        return std::any_of(items.begin(), items.end(), [](const PreviewItem& item) { return item.isEnabled; });
    return !items.isEmpty();
}

// Types, then moves on if asked. Each co_await may resume after this object is gone, so the
// coroutine keeps a weak pointer to lifetime_ and tests it before touching a member again. The
// parameter is taken by value and lives in the coroutine's frame, independent of the closed panel.
QCoro::Task<> PreviewFill::runFill(FillTask task)
{
    const std::weak_ptr<int> alive = lifetime_;
    bool wentOn = false;
    try {
        co_await executor_.execute(task.mode, task.items, task.targetApp);
        if (alive.expired())
            co_return;
        // Auto Fill may have been stopped while the fill was typing, so its fills look at
        // isAutoFilling again; Fill & Next by hand does not depend on it. After the last source
        // there is no continuation and wentOn stays false.
        wentOn = task.shouldContinueToNextSource && task.continuationSource
            && (!task.triggeredByAutoFill || isAutoFilling);
        if (wentOn) {
            // The order counts: the next preview is to open on the new position, so the selection
            // moves first and the extension's report is awaited before presenting.
            co_await executor_.advanceTargetAfterFill(task.mode, task.targetApp);
            if (alive.expired())
                co_return;
            co_await waitForSheetContextAdvance(task.contextBeforeFill, task.mode);
            if (alive.expired())
                co_return;
            // Asked for again, since the host may have gone during the waits.
            if (CandidatePanelHost* host = window_.host())
                host->presentSmartPreview(task.mode, *task.continuationSource, task.targetApp);
        }
    } catch (const SmartFillExecutorError& error) {
        if (!alive.expired())
            failFill(task.triggeredByAutoFill, failureMessage(error));
        // failFill has already reset the flags, so finishFill is skipped.
        co_return;
    } catch (const Cancelled&) {
        // The keyboard or clock that the fill waited on is gone: nothing failed that anyone will see.
        co_return;
    } catch (const std::exception& error) {
        Log::line(QStringLiteral("Smart Fill Failed: ") + QString::fromUtf8(error.what()));
        if (!alive.expired())
            failFill(task.triggeredByAutoFill, QStringLiteral("Smart Fill Failed"));
        co_return;
    }
    // Comes after the next preview is presented: until the flags are cleared here,
    // handleAutoFillUpdate ignores the updates that presenting causes.
    finishFill(task.triggeredByAutoFill, wentOn);
}

void PreviewFill::finishFill(bool triggeredByAutoFill, bool wentOn)
{
    if (triggeredByAutoFill) {
        isAutoFillExecutionInProgress = false;
        // Auto Fill stopped during the fill has said so already.
        if (!wentOn && isAutoFilling) {
            isAutoFilling = false;
            showMessage(QStringLiteral("Auto Fill Complete"), true);
        }
    }
    isFilling = false;
    window_.setFillButtonsEnabled(true);
    refreshAutoFillButton();
}

// The Auto Fill button is drawn again by the next state update.
void PreviewFill::failFill(bool triggeredByAutoFill, const QString& message)
{
    // One failed fill ends the whole Auto Fill run, not just the current source.
    if (triggeredByAutoFill) {
        isAutoFilling = false;
        isAutoFillExecutionInProgress = false;
    }
    isFilling = false;
    window_.setFillButtonsEnabled(true);
    showMessage(message);
}

// Waiting for the sheet to move.

bool PreviewFill::hasSheetContextAdvanced(const std::optional<GoogleSheetsContext>& previous,
                                          const std::optional<GoogleSheetsContext>& current, SmartFillMode mode)
{
    if (!current)
        return false;
    // With nothing to compare against, the first context that names an active cell counts as a
    // move.
    if (!previous)
        return !current->activeCell.isEmpty();
    if (current->activeCell != previous->activeCell)
        return true;
    // Reached only when the active cell reads the same, so a changed column, field or row counts
    // even then.
    switch (mode) {
    case SmartFillMode::cell:
        return false;
    case SmartFillMode::column:
        return current->activeColumn != previous->activeColumn || current->fieldName != previous->fieldName;
    case SmartFillMode::row:
        return current->activeRow != previous->activeRow;
    }
    return false;
}

QCoro::Task<> PreviewFill::waitForSheetContextAdvance(std::optional<GoogleSheetsContext> previous, SmartFillMode mode)
{
    if (mode == SmartFillMode::cell)
        co_return;
    const std::weak_ptr<int> alive = lifetime_;
    // A monotonic clock keeps changes to the system time from stretching or cutting the wait.
    const auto deadline = platform::clock().monotonic()
        + (mode == SmartFillMode::column ? columnAdvanceTimeout : rowAdvanceTimeout);
    while (true) {
        if (hasSheetContextAdvanced(previous, contexts_.latestContext, mode)) {
            Log::line(QStringLiteral("Fill & Next context advanced: mode=") + rawValue(mode));
            co_return;
        }
        co_await delayOnScheduler(advancePollInterval, &waits_);
        if (alive.expired())
            co_return;
        // Tested after the pause and before another look: with pauses of exactly 80 ms, row mode
        // looks 15 times, from 0 to 1120 ms, and gives up at 1200. Giving up is no error; the
        // caller goes on and presents the next preview anyway.
        if (platform::clock().monotonic() >= deadline) {
            Log::line(QStringLiteral("Fill & Next context advance wait timed out: mode=") + rawValue(mode));
            co_return;
        }
    }
}

// Auto Fill.

void PreviewFill::didClickAutoFill()
{
    CandidatePanelHost* host = window_.host();
    if (!host)
        return;
    // A copy, because source below points into its items while requestPreview may change the live
    // state.
    const CandidatePopupState state = host->controller().state();
    if (state.mode != PopupMode::smartSource)
        return;
    if (isAutoFilling) {
        stopAutoFill(true);
        return;
    }
    if (!host->hasDesktopAccess()) {
        showMessage(QStringLiteral("Accessibility Required"));
        return;
    }
    const SmartSource* source = state.selectedIndex >= 0 && state.selectedIndex < state.items.size()
        ? std::get_if<SmartSource>(&state.items.at(state.selectedIndex).content)
        : nullptr;
    if (!source) {
        showMessage(QStringLiteral("No Smart Source"));
        return;
    }
    // Set before the preview is requested, so that handleAutoFillUpdate already acts on the
    // updates the request brings.
    isAutoFilling = true;
    isAutoFillExecutionInProgress = false;
    window_.updateAutoFillFooterControls(true, state);
    Log::line(QStringLiteral("Auto Fill started: source=") + source->title);
    // Only the preview is requested here; its fill starts from handleAutoFillUpdate once loading
    // is over.
    host->controller().preview().requestPreview(SmartFillMode::row, *source, host->previousActiveApp());
}

void PreviewFill::stopAutoFill(bool showFeedback)
{
    if (!isAutoFilling && !isAutoFillExecutionInProgress)
        return;
    // isFilling is left alone: a fill already typing runs to its end, then finds this flag cleared
    // and does not move on.
    isAutoFilling = false;
    isAutoFillExecutionInProgress = false;
    refreshAutoFillButton();
    if (showFeedback)
        showMessage(QStringLiteral("Auto Fill Stopped"), true);
    Log::line(QStringLiteral("Auto Fill stopped"));
}

void PreviewFill::handleAutoFillUpdate(const CandidatePopupState& state)
{
    // Updates also arrive while a fill is typing or closing the panel; those must not start
    // another one.
    if (!isAutoFilling || isAutoFillExecutionInProgress || isFilling)
        return;
    if (state.mode != PopupMode::smartFillPreview || state.smartFillMode != SmartFillMode::row
        || state.isPreviewLoading)
        return;
    if (state.previewItems.isEmpty()) {
        stopAutoFill(false);
        showMessage(QStringLiteral("Nothing to Fill"));
        return;
    }
    // Set ahead of executeFill, which commits open edits before it sets isFilling; an update
    // caused by that commit would otherwise start a second fill from here.
    isAutoFillExecutionInProgress = true;
    executeFill(true, true);
}

void PreviewFill::refreshAutoFillButton()
{
    if (CandidatePanelHost* host = window_.host()) {
        const CandidatePopupState& state = host->controller().state();
        window_.updateAutoFillFooterControls(state.mode == PopupMode::smartSource, state);
    }
}

void PreviewFill::showMessage(const QString& message, bool smartStyle)
{
    if (CandidatePanelHost* host = window_.host()) {
        if (smartStyle)
            host->showSmartFeedbackMessage(message);
        else
            host->showFeedbackMessage(message);
    }
}
