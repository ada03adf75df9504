// The Smart Fill preview's rows and the format rules panel in the paste panel's window.
#include "panel/window/CandidateWindow.h"

#include "common/DevConfig.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "smartfill/PreviewValueFormatter.h"
#include "smartfill/ai/SmartAIClient.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>

using platform::Log;

// The rows.

void CandidateWindow::commitActivePreviewEdits()
{
    for (PreviewRowView* row : previewRowViews)
        row->commitActiveEditIfNeeded();
}

void CandidateWindow::rebuildPreviewRows(const PreviewPanelViewModel& model)
{
    const QList<QUuid> ids = model.rowIDs();
    if (ids == lastRenderedPreviewIDs) {
        if (DevConfig::isDebugMenuEnabled())
            Log::line(QStringLiteral("[PreviewPanel] layout refresh: updating existing rows=")
                      + QString::number(ids.size()));
    } else {
        for (PreviewRowView* row : previewRowViews) {
            previewStackView->removeArrangedSubview(row);
            row->hide();
            row->setParent(nullptr);
            // Later: the row may be the one whose report led here.
            row->deleteLater();
        }
        previewRowViews.clear();
        const QPointer<CandidateWindow> weak(this);
        for (qsizetype index = 0; index < ids.size(); ++index) {
            auto* row = new PreviewRowView;
            row->onValueChanged = [weak](const QUuid& id, const QString& value) {
                if (weak && weak->previewViewModel.onValueChanged)
                    weak->previewViewModel.onValueChanged(id, PreviewValueFormatter::singleLine(value));
            };
            row->onToggle = [weak](const QUuid& id, bool checked) {
                if (weak && weak->previewViewModel.onEnabledChanged)
                    weak->previewViewModel.onEnabledChanged(id, checked);
            };
            // One row edits at a time.
            row->onBeginEditing = [weak](PreviewRowView* editing) {
                if (!weak)
                    return;
                for (PreviewRowView* other : weak->previewRowViews) {
                    if (other != editing)
                        other->finishEditing();
                }
            };
            previewStackView->addArrangedSubview(row);
            previewRowViews.append(row);
        }
        lastRenderedPreviewIDs = ids;
        previewScrollView->verticalScrollBar()->setValue(0);
        if (DevConfig::isDebugMenuEnabled())
            Log::line(QStringLiteral("[PreviewPanel] layout refresh: rebuilt rows=") + QString::number(ids.size()));
    }
    for (qsizetype index = 0; index < std::min(previewRowViews.size(), model.rows.size()); ++index) {
        const PreviewPanelViewModel::Row& row = model.rows.at(index);
        PreviewRowView* view = previewRowViews.at(index);
        view->bindPreviewItem(row.id, row.label);
        view->apply(row);
    }
    previewStackView->updateGeometry();
    previewStackView->layOutRows();
}

// Clicks on the rows.

bool CandidateWindow::handlePreviewRowMouseDown(QMouseEvent* event)
{
    const int clickCount = clickCountOf(event);
    return handlePreviewEditingMouseDown(event, clickCount) || handlePreviewValueMouseDown(event, clickCount)
        || handlePreviewCheckboxMouseDown(event);
}

std::optional<std::pair<PreviewRowView*, QPoint>> CandidateWindow::previewRowUnder(QMouseEvent* event) const
{
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::smartFillPreview
        || previewScrollView->isHidden() || previewStackView->isHidden())
        return std::nullopt;
    const QPoint global = event->globalPosition().toPoint();
    if (!previewScrollView->rect().contains(previewScrollView->mapFromGlobal(global)))
        return std::nullopt;
    previewStackView->layOutRows();
    const QPoint point = previewStackView->mapFromGlobal(global);
    auto* row = qobject_cast<PreviewRowView*>(previewStackView->rowAt(point));
    if (!row || !previewRowViews.contains(row))
        return std::nullopt;
    return std::pair(row, point - row->pos());
}

bool CandidateWindow::handlePreviewEditingMouseDown(QMouseEvent* event, int clickCount)
{
    const bool isEditing = std::any_of(previewRowViews.cbegin(), previewRowViews.cend(),
                                       [](const PreviewRowView* row) { return row->isEditing; });
    const auto hit = isEditing ? previewRowUnder(event) : std::nullopt;
    return hit
        && hit->first->handleEditFieldMouseDown(hit->second, mapFromGlobal(event->globalPosition().toPoint()),
                                                clickCount);
}

bool CandidateWindow::handlePreviewValueMouseDown(QMouseEvent* event, int clickCount)
{
    const auto hit = previewRowUnder(event);
    return hit
        && hit->first->handleValueMouseDown(hit->second, mapFromGlobal(event->globalPosition().toPoint()), clickCount);
}

bool CandidateWindow::handlePreviewCheckboxMouseDown(QMouseEvent* event)
{
    const auto hit = previewRowUnder(event);
    return hit && hit->first->handleCheckboxMouseDown(hit->second);
}

int CandidateWindow::clickCountOf(const QMouseEvent* event)
{
    const QPoint point = event->globalPosition().toPoint();
    const quint64 time = event->timestamp();
    const bool continues = lastClick_ && time >= lastClick_->time
        && time - lastClick_->time <= quint64(QApplication::styleHints()->mouseDoubleClickInterval())
        && (point - lastClick_->point).manhattanLength() <= QApplication::styleHints()->startDragDistance();
    lastClick_ = Click{time, point, continues ? lastClick_->count + 1 : 1};
    return lastClick_->count;
}

// The format rules.

void CandidateWindow::didClickFormat()
{
    commitActivePreviewEdits();
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::smartFillPreview)
        return;
    previewViewModel.update(appDelegate->controller().state);
    if (!formatPanel)
        formatPanel = makeFormatPanel();
    configureFormatPanel();
    placeFormatPanel();
    formatPanel->present();
    Log::line(QStringLiteral("Format Panel opened"));
}

FormatPanel* CandidateWindow::makeFormatPanel()
{
    auto* panel = new FormatPanel;
    const QPointer<CandidateWindow> weak(this);
    panel->onCommonInstructionChanged = [weak](const QString& text) {
        if (weak && weak->appDelegate)
            weak->appDelegate->controller().updateCommonFormatInstruction(text);
    };
    panel->onInstructionChanged = [weak](const QString& label, const QString& text) {
        if (weak && weak->appDelegate)
            weak->appDelegate->controller().updateFormatInstruction(label, text);
    };
    panel->onApply = [weak] {
        if (weak && weak->appDelegate)
            weak->applyFormatInstructions();
    };
    panel->onClose = [weak] {
        if (!weak || !weak->appDelegate)
            return;
        weak->orderOutFormatPanel();
        Log::line(QStringLiteral("Format Panel closed; instructions preserved for current preview session"));
    };
    return panel;
}

void CandidateWindow::configureFormatPanel()
{
    if (!formatPanel)
        return;
    formatPanel->configure(previewViewModel.items, previewViewModel.commonFormatInstruction,
                           previewViewModel.formatInstructions, isApplyingFormat);
}

void CandidateWindow::placeFormatPanel()
{
    formatPanel->move(frameGeometry().right() + 1 + 8, frameGeometry().top());
}

void CandidateWindow::orderOutFormatPanel()
{
    if (!formatPanel || formatPanel->isHidden())
        return;
    if (isVisible() && formatPanel->holdsKeyboard())
        takeKeyboard();
    formatPanel->orderOut();
}

void CandidateWindow::applyFormatInstructions()
{
    if (!appDelegate || isApplyingFormat)
        return;
    isApplyingFormat = true;
    formatButton->setEnabled(false);
    if (formatPanel)
        formatPanel->setApplying(true);
    runFormatApply();
}

QCoro::Task<> CandidateWindow::runFormatApply()
{
    const QPointer<CandidateWindow> weak(this);
    std::optional<std::optional<int>> outcome;
    std::exception_ptr error;
    try {
        outcome = co_await appDelegate->controller().applyFormatInstructions();
    } catch (...) {
        error = std::current_exception();
    }
    if (!weak)
        co_return;
    isApplyingFormat = false;
    formatButton->setEnabled(true);
    if (error) {
        Log::line(QStringLiteral("Format Apply failed: error=") + SmartAIClient::errorText(error));
        if (formatPanel)
            formatPanel->setApplying(false);
        if (appDelegate && appDelegate->controller().onFormatError)
            appDelegate->controller().onFormatError(error);
        co_return;
    }
    const std::optional<int> updated = *outcome;
    if (!updated) {
        // The answer was for a preview no longer on display: no success to show.
        if (formatPanel)
            formatPanel->setApplying(false);
        co_return;
    }
    configureFormatPanel();
    if (appDelegate)
        appDelegate->showFeedbackMessage(QStringLiteral("Format Applied"));
    Log::line(QStringLiteral("Format Apply success: updated items=") + QString::number(*updated)
              + QStringLiteral("; panel remains open"));
}

// The keyboard.

void CandidateWindow::takeKeyboard()
{
    platform::panelFocus().take(quint32(winId()));
    activateWindow();
}

bool CandidateWindow::holdsKeyboard() const
{
    if (!isVisible())
        return false;
    return platform::panelFocus().holds(quint32(winId())) || (formatPanel && formatPanel->holdsKeyboard());
}
