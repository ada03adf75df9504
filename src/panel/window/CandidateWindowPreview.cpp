// The Smart Fill preview of the paste panel's window: its rows, its Close button and the format rules panel.
#include "panel/window/CandidateWindow.h"

#include "common/Coroutines.h"
#include "common/DescribedError.h"
#include "common/DevConfig.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "platform/runtime/Log.h"
#include "smartfill/PreviewValueFormatter.h"
#include "smartfill/ai/SmartAIClient.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using platform::Log;

// The rows.

void CandidateWindow::commitActivePreviewEdits()
{
    for (PreviewRowView* row : views_.previewRowViews)
        row->commitActiveEditIfNeeded();
}

// Compares the model's ids with those last drawn and keeps the existing row views when they match,
// so a refresh during editing does not destroy the row being edited. Other ids, or the same ids in
// another order, replace every row. Both paths end in the loop that binds and applies the model.
void CandidateWindow::rebuildPreviewRows(const PreviewPanelViewModel& model)
{
    const QList<QUuid> ids = model.rowIDs();
    if (ids == lastRenderedPreviewIDs_) {
        if (DevConfig::isDebugMenuEnabled())
            Log::line(QStringLiteral("[PreviewPanel] layout refresh: updating existing rows=")
                      + QString::number(ids.size()));
    } else {
        for (PreviewRowView* row : views_.previewRowViews) {
            views_.previewStackView->removeArrangedSubview(row);
            row->hide();
            row->setParent(nullptr);
            // Later: the row may be the one whose report led here.
            row->deleteLater();
        }
        // Must be emptied before the new rows go in: the old views are already scheduled for
        // deletion, and the other methods here walk this list without checking its pointers.
        views_.previewRowViews.clear();
        for (qsizetype index = 0; index < ids.size(); ++index) {
            auto* row = new PreviewRowView;
            // The handler reads previewViewModel_ when the signal fires, so a row kept across
            // refreshes still reaches the callback set at that moment. The value is reduced to a
            // single line before it is passed on.
            connect(row, &PreviewRowView::valueChanged, this, [this](const QUuid& id, const QString& value) {
                if (previewViewModel_.onValueChanged)
                    previewViewModel_.onValueChanged(id, PreviewValueFormatter::singleLine(value));
            });
            connect(row, &PreviewRowView::toggled, this, [this](const QUuid& id, bool checked) {
                if (previewViewModel_.onEnabledChanged)
                    previewViewModel_.onEnabledChanged(id, checked);
            });
            // One row edits at a time.
            connect(row, &PreviewRowView::editingBegan, this, [this, row] {
                for (PreviewRowView* other : views_.previewRowViews) {
                    if (other != row)
                        other->finishEditing();
                }
            });
            views_.previewStackView->addArrangedSubview(row);
            views_.previewRowViews.append(row);
        }
        lastRenderedPreviewIDs_ = ids;
        // Only a new set of rows scrolls back to the top; a refresh of the same rows leaves the
        // scroll position alone.
        views_.previewScrollView->verticalScrollBar()->setValue(0);
        if (DevConfig::isDebugMenuEnabled())
            Log::line(QStringLiteral("[PreviewPanel] layout refresh: rebuilt rows=") + QString::number(ids.size()));
    }
    // Views and model rows are paired by position, and the smaller count bounds the loop so that
    // neither list is read past its end.
    for (qsizetype index = 0; index < std::min(views_.previewRowViews.size(), model.rows.size()); ++index) {
        const PreviewPanelViewModel::Row& row = model.rows.at(index);
        PreviewRowView* view = views_.previewRowViews.at(index);
        view->bindPreviewItem(row.id, row.label);
        view->apply(row);
    }
    // Comes after the rows have their new content, since that content can change the heights the
    // layout works with.
    views_.previewStackView->updateGeometry();
    views_.previewStackView->layOutRows();
}

// The Close button.

void CandidateWindow::didClickBack()
{
    // Auto Fill stops first, then an open edit is committed, and only then does the host end the
    // mode, so the edit is handed over while the preview session still exists.
    previewFill_.stopAutoFill(false);
    commitActivePreviewEdits();
    hideFormatPanel();
    if (host_)
        host_->cancelCandidateMode();
}

// The format rules.

void CandidateWindow::didClickFormat()
{
    // Runs before the state is read below, so that the rules panel is configured from a state that
    // can include the edit just finished.
    commitActivePreviewEdits();
    if (!host_ || host_->controller().state().mode != PopupMode::smartFillPreview)
        return;
    previewViewModel_.update(host_->controller().state());
    // Made on first use and kept afterwards. The QPointer turns null if the panel is destroyed, in
    // which case the next click makes another.
    if (!views_.formatPanel)
        views_.formatPanel = makeFormatPanel();
    configureFormatPanel();
    placeFormatPanel();
    views_.formatPanel->present();
    Log::line(QStringLiteral("Format Panel opened"));
}

// The panel is created without a parent, so its callbacks hold a QPointer to the window instead of
// a plain pointer and do nothing once the window or its host is gone.
FormatPanel* CandidateWindow::makeFormatPanel()
{
    auto* panel = new FormatPanel;
    const QPointer<CandidateWindow> weak(this);
    panel->onCommonInstructionChanged = [weak](const QString& text) {
        if (weak && weak->host_)
            weak->host_->controller().preview().updateCommonFormatInstruction(text);
    };
    panel->onInstructionChanged = [weak](const QString& label, const QString& text) {
        if (weak && weak->host_)
            weak->host_->controller().preview().updateFormatInstruction(label, text);
    };
    panel->onApply = [weak] {
        if (weak && weak->host_)
            weak->applyFormatInstructions();
    };
    panel->onClose = [weak] {
        if (!weak || !weak->host_)
            return;
        weak->hideFormatPanel();
        Log::line(QStringLiteral("Format Panel closed; instructions preserved for current preview session"));
    };
    return panel;
}

void CandidateWindow::configureFormatPanel()
{
    if (!views_.formatPanel)
        return;
    // Passing the applying flag lets a panel opened or refreshed during a running apply show that
    // state.
    views_.formatPanel->configure(previewViewModel_.items, previewViewModel_.commonFormatInstruction,
                                  previewViewModel_.formatInstructions, isApplyingFormat_);
}

void CandidateWindow::placeFormatPanel()
{
    // QRect::right() is the last column inside the frame, so 1 is added to leave it and 8 for the
    // gap. A frame at x 100 with width 400 has right() 499, which puts the panel at 508.
    views_.formatPanel->move(frameGeometry().right() + 1 + 8, frameGeometry().top());
}

void CandidateWindow::hideFormatPanel()
{
    if (!views_.formatPanel || views_.formatPanel->isHidden())
        return;
    // The keyboard is taken back before the panel goes away, and only if the panel holds it and
    // this window is visible.
    if (isVisible() && views_.formatPanel->holdsKeyboard())
        takeKeyboard();
    views_.formatPanel->dismiss();
}

void CandidateWindow::applyFormatInstructions()
{
    if (!host_ || isApplyingFormat_)
        return;
    // Set before the coroutine is called, because its body runs at once up to the first
    // suspension. If it finished without suspending, a flag set afterwards would stay true and
    // block every later apply.
    isApplyingFormat_ = true;
    views_.formatButton->setEnabled(false);
    if (views_.formatPanel)
        views_.formatPanel->setApplying(true);
    startDetached(runFormatApply(), QStringLiteral("CandidateWindow"));
}

QCoro::Task<> CandidateWindow::runFormatApply()
{
    // The window can be destroyed while the coroutine is suspended. No member may be touched after
    // the co_await until this pointer has been checked.
    const QPointer<CandidateWindow> weak(this);
    // The outer optional is empty until the call returns; an empty inner one means the answer came
    // for a preview no longer displayed.
    std::optional<std::optional<int>> outcome;
    std::exception_ptr error;
    try {
        outcome = co_await host_->controller().preview().applyFormatInstructions();
    } catch (...) {
        // Kept for later so that success and failure share the same window check and the same
        // reset of the flag and button.
        error = std::current_exception();
    }
    if (!weak)
        co_return;
    isApplyingFormat_ = false;
    views_.formatButton->setEnabled(true);
    if (error) {
        Log::line(QStringLiteral("Format Apply failed: error=") + DescribedError::text(error));
        if (views_.formatPanel)
            views_.formatPanel->setApplying(false);
        Q_EMIT formatApplyFailed(error);
        co_return;
    }
    // Has a value here, since only an exception leaves outcome empty and that case has returned
    // above.
    const std::optional<int> updated = *outcome;
    if (!updated) {
        // The answer was for a preview no longer on display: no success to show.
        if (views_.formatPanel)
            views_.formatPanel->setApplying(false);
        co_return;
    }
    // The flag is already false, so this hands the panel the idle state along with the items and
    // instructions.
    configureFormatPanel();
    if (host_)
        host_->showFeedbackMessage(QStringLiteral("Format Applied"));
    Log::line(QStringLiteral("Format Apply success: updated items=") + QString::number(*updated)
              + QStringLiteral("; panel remains open"));
}
