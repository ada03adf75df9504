// What reaches the paste panel's window as a whole rather than one of its widgets: the keys, through its
// key router; a press anywhere on it while the format rules panel has the keyboard; and scrolling over
// the list.
#include "panel/window/CandidateWindow.h"

#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/window/PanelSearchField.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

void CandidateWindow::showEvent(QShowEvent* event)
{
    // The top-level window exists from the first show on; watching it again changes nothing.
    if (QWindow* handle = windowHandle()) {
        input_.watch(handle);
        handle->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

PanelInputRouter::WindowState CandidateWindow::keyState() const
{
    PanelInputRouter::WindowState state;
    state.searchIsEmpty = views_.searchField->text().isEmpty();
    state.isComposing = views_.searchField->isComposing();
    state.isEditingPreviewRow = std::any_of(views_.previewRowViews.cbegin(), views_.previewRowViews.cend(),
                                            [](const PreviewRowView* row) { return row->isEditing; });
    state.canFillNext = views_.fillNextButton->isVisible() && views_.fillNextButton->isEnabled();
    return state;
}

bool CandidateWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The panel floats without the window manager giving it the keyboard on a click: a press on it takes
    // the keyboard back from the format rules panel itself. The press then goes on to what it landed on.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && views_.formatPanel
        && views_.formatPanel->holdsKeyboard())
        takeKeyboard();
    return QWidget::eventFilter(watched, event);
}

void CandidateWindow::wheelEvent(QWheelEvent* event)
{
    event->ignore();
    if (!host_)
        return;
    const CandidatePopupState& state = host_->controller().state();
    const int limit = state.isCandidateListExpanded ? CandidateAppearance::slotCount : 4;
    if (!state.isOpen || state.mode == PopupMode::smartFillPreview || views_.stackView->isHidden()
        || state.items.size() <= limit
        || !views_.shadowContainer->geometry().contains(mapFromGlobal(event->globalPosition().toPoint()))
        || std::abs(CandidateScroll::delta(*event)) <= 0.01)
        return;
    event->accept();
    if (const auto steps = scroll_.take(*event))
        host_->controller().scrollSelection(steps->down, steps->count);
}
