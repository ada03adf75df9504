// Keys, clicks, scrolling and placement of the paste panel's window.
#include "panel/window/CandidateWindow.h"

#include "common/DevConfig.h"
#include "panel/session/CandidatePaste.h"
#include "panel/window/CandidateRowView.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/widgets/FillProgressRingView.h"
#include "panel/widgets/HoverButton.h"
#include "panel/window/PanelPlacement.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/QtKeyEvents.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

using platform::Log;

namespace {

// One selection step per 12 points of scrolling; a wheel's line counts as 12 points.
constexpr double pointsPerStep = 12;
constexpr double pointsPerLine = 12;
// Wheels report eighths of a degree, 120 for one notch (one line).
constexpr double angleUnitsPerLine = 120;
// Without scroll phases (wheels, and touchpads on X11) a pause ends a gesture. Events of one gesture come
// some 10 ms (touchpad) to 100 ms (a slowly turned wheel) apart; lifting and placing the fingers again or
// taking the wheel anew takes longer.
constexpr quint64 scrollGesturePauseMs = 200;

QString pointText(const QPointF& point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The digit 1 to 9 of a key by its position: what the keyboard's number-row key carries in the layout
// in use; for a key event with no hardware key code, the model's key codes of the number row.
std::optional<int> digitOf(const QKeyEvent& event, quint16 keyCode)
{
    const auto& keyMap = platform::Platform::current().keyMap;
    if (event.nativeScanCode() != 0 && keyMap)
        return keyMap->digit(event.nativeScanCode());
    static constexpr quint16 digitKeyCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (int digit = 1; digit <= 9; ++digit) {
        if (digitKeyCodes[digit - 1] == keyCode)
            return digit;
    }
    return std::nullopt;
}

bool isShownAndOpaque(const QWidget* widget)
{
    if (!widget->isVisible())
        return false;
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return !effect || effect->opacity() > 0.01;
}

} // namespace

// Placement.

QList<platform::ScreenInfo> CandidateWindow::screens() const
{
    const auto& facility = platform::Platform::current().screens;
    return facility ? facility->screens() : QList<platform::ScreenInfo>();
}

void CandidateWindow::show(std::optional<QPointF> anchorPoint, std::optional<platform::ScreenInfo> preferredScreen)
{
    Log::line(QStringLiteral("[CandidateWindow] show() called at anchor ")
              + (anchorPoint ? pointText(*anchorPoint) : QStringLiteral("none")));
    searchField->clear();
    noMatchesLabel->hide();

    const QList<platform::ScreenInfo> all = screens();
    QList<QRect> frames;
    for (const platform::ScreenInfo& screen : all)
        frames.append(screen.frame);
    const auto& screenFacility = platform::Platform::current().screens;
    const QPoint mouse = screenFacility ? screenFacility->mouseLocation() : QPoint();
    const std::optional<QPoint> anchor = PanelPlacement::chooseAnchor(anchorPoint, mouse, frames);

    std::optional<QRect> visible;
    if (const auto index = PanelPlacement::screenContaining(anchor, frames))
        visible = all.at(*index).visibleFrame;
    else if (preferredScreen)
        visible = preferredScreen->visibleFrame;
    else if (screenFacility && screenFacility->mainScreen())
        visible = screenFacility->mainScreen()->visibleFrame;
    else if (!all.isEmpty())
        visible = all.first().visibleFrame;

    if (visible) {
        const QPoint origin = anchor ? PanelPlacement::originAtAnchor(*anchor)
                                     : PanelPlacement::centredOrigin(*visible, size());
        move(PanelPlacement::clamped(origin, size(), *visible));
    }
    QWidget::show();
    raise();
    takeKeyboard();
    if (searchField->isHidden())
        setFocus(Qt::OtherFocusReason);
    else
        searchField->setFocus(Qt::OtherFocusReason);
}

QRect CandidateWindow::visibleFrameForCurrentWindow() const
{
    const QList<platform::ScreenInfo> all = screens();
    const QPoint centre = frameGeometry().center();
    for (const platform::ScreenInfo& screen : all) {
        if (screen.frame.contains(centre))
            return screen.visibleFrame;
    }
    if (QScreen* own = QWidget::screen())
        return own->availableGeometry();
    const auto& facility = platform::Platform::current().screens;
    if (facility && facility->mainScreen())
        return facility->mainScreen()->visibleFrame;
    if (!all.isEmpty())
        return all.first().visibleFrame;
    return frameGeometry();
}

void CandidateWindow::keepFullyOnScreen()
{
    const QPoint origin = PanelPlacement::clamped(pos(), size(), visibleFrameForCurrentWindow());
    if (origin != pos())
        move(origin);
}

void CandidateWindow::moveBy(int deltaX, int deltaY)
{
    if (deltaX == 0 && deltaY == 0)
        return;
    move(pos() + QPoint(deltaX, deltaY));
    if (formatPanel && formatPanel->isVisible())
        placeFormatPanel();
}

bool CandidateWindow::containsInteractivePoint(const QPoint& point) const
{
    const bool insideCandidate = frameGeometry().contains(point);
    const bool formatShown = formatPanel && formatPanel->isVisible();
    const bool insideFormat = formatShown && formatPanel->frameGeometry().contains(point);
    if (DevConfig::isDebugMenuEnabled()) {
        Log::line(QStringLiteral("[CandidateWindow] outside-click hit test: point=") + pointText(point)
                  + QStringLiteral(", candidateFrame=") + rectText(frameGeometry()) + QStringLiteral(", formatFrame=")
                  + (formatShown ? rectText(formatPanel->frameGeometry()) : QStringLiteral("none"))
                  + QStringLiteral(", insideCandidate=") + Log::boolText(insideCandidate)
                  + QStringLiteral(", insideFormat=") + Log::boolText(insideFormat));
    }
    return insideCandidate || insideFormat;
}

// Event routing.

void CandidateWindow::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void CandidateWindow::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool CandidateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::InputMethod:
        isComposing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    case QEvent::KeyPress: {
        // A key not taken travels up to the parents; it is routed once, at the widget it went to first.
        QWidget* first = QApplication::focusWidget();
        if (watched != (first && first->window() == this ? first : this))
            return false;
        return routeKey(static_cast<QKeyEvent*>(event));
    }
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        const std::pair<quint64, QPoint> identity{press->timestamp(), press->globalPosition().toPoint()};
        if (press->button() != Qt::LeftButton || lastRoutedPress_ == identity)
            return false;
        lastRoutedPress_ = identity;
        return routeMouseDown(press);
    }
    case QEvent::Wheel:
        return handleCandidateScroll(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

// Keys.

bool CandidateWindow::routeKey(QKeyEvent* event)
{
    if (!appDelegate || platform::QtKeyEvents::isModifierKey(*event))
        return false;
    const platform::InputEvent input = platform::QtKeyEvents::inputEvent(*event);
    const PanelKeyRouter::Key key{input.keyCode, input.modifierFlags, digitOf(*event, input.keyCode)};
    const PanelKeyRouter::Route route = PanelKeyRouter::route(key, keyContext(input));
    if (route.command == PanelKeyRouter::Command::passOn)
        return false;
    perform(route, input);
    return true;
}

PanelKeyRouter::Context CandidateWindow::keyContext(const platform::InputEvent& input) const
{
    const CandidatePopupState& state = appDelegate->controller().state;
    PanelKeyRouter::Context context;
    context.mode = state.mode;
    context.isComposing = isComposing_;
    context.searchIsEmpty = searchField->text().isEmpty();
    context.isEditingPreviewRow = std::any_of(previewRowViews.cbegin(), previewRowViews.cend(),
                                              [](const PreviewRowView* row) { return row->isEditing; });
    const std::optional<CandidateItem> selected = selectedItem();
    context.selectedIsSmartSource = selected && std::holds_alternative<SmartSource>(selected->content);
    context.canFillNext = fillNextButton->isVisible() && fillNextButton->isEnabled();
    context.matchesPasteAllVertical = appDelegate->matchesPasteAll(CandidatePanelHost::PasteAll::vertical, input);
    context.matchesPasteAllInline = appDelegate->matchesPasteAll(CandidatePanelHost::PasteAll::inlined, input);
    return context;
}

void CandidateWindow::perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input)
{
    using Command = PanelKeyRouter::Command;
    CandidateSessionController& controller = appDelegate->controller();
    const std::optional<CandidateItem> selected = selectedItem();
    const SmartSource* source = selected ? std::get_if<SmartSource>(&selected->content) : nullptr;
    switch (route.command) {
    case Command::passOn:
    case Command::consume:
        break;
    case Command::switchMode:
        controller.switchMode();
        break;
    case Command::moveDown:
    case Command::moveUp:
        controller.moveSelection(route.command == Command::moveUp);
        break;
    case Command::deleteSelected:
        handleDeleteSelectedItem();
        break;
    case Command::escape:
        handleEscape();
        break;
    case Command::selectDigit:
        appDelegate->selectCandidateWithHighlight(route.digitIndex);
        break;
    case Command::previewCell:
        Log::line(QStringLiteral("Smart Fill requested: cell, source=") + source->title + QStringLiteral(" (")
                  + source->id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(")"));
        requestPreview(SmartFillMode::cell, *source);
        break;
    case Command::previewRow:
        requestPreview(SmartFillMode::row, *source);
        break;
    case Command::previewColumn:
        requestPreview(SmartFillMode::column, *source);
        break;
    case Command::fill:
    case Command::fillNext:
        executeFill(route.command == Command::fillNext, false);
        break;
    case Command::confirm:
        appDelegate->confirmAndInsert();
        break;
    case Command::saveAsSnippet:
        if (!saveSelectedQueueItemAsSnippet()) {
            const PanelKeyRouter::Route next = PanelKeyRouter::panelAction(keyContext(input));
            if (next.command != Command::passOn)
                perform(next, input);
        }
        break;
    case Command::pasteAllVertical:
        appDelegate->runPasteAll(CandidatePanelHost::PasteAll::vertical);
        break;
    case Command::pasteAllInline:
        appDelegate->runPasteAll(CandidatePanelHost::PasteAll::inlined);
        break;
    }
}

void CandidateWindow::requestPreview(SmartFillMode mode, const SmartSource& source)
{
    appDelegate->controller().requestPreview(mode, source, appDelegate->previousActiveApp());
}

std::optional<CandidateItem> CandidateWindow::itemAt(int index) const
{
    if (!appDelegate)
        return std::nullopt;
    const QList<CandidateItem>& items = appDelegate->controller().state.items;
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index);
}

std::optional<CandidateItem> CandidateWindow::selectedItem() const
{
    return appDelegate ? itemAt(appDelegate->controller().state.selectedIndex) : std::nullopt;
}

void CandidateWindow::controlTextDidChange(const QString& text)
{
    if (!appDelegate)
        return;
    appDelegate->controller().updateSearch(text);
}

void CandidateWindow::handleEscape()
{
    if (previewFill.isAutoFilling)
        stopAutoFill(true);
    if (appDelegate)
        appDelegate->cancelCandidateMode();
}

void CandidateWindow::handleDeleteSelectedItem()
{
    if (!appDelegate || appDelegate->controller().state.items.isEmpty())
        return;
    CandidateSessionController& controller = appDelegate->controller();
    if (controller.deleteSelectedItem() && controller.state.mode == PopupMode::queue) {
        appDelegate->cancelCandidateMode();
        appDelegate->showFeedback(0);
    }
}

bool CandidateWindow::saveSelectedQueueItemAsSnippet()
{
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::queue)
        return false;
    const std::optional<CandidateItem> selected = selectedItem();
    const auto* entry = selected ? std::get_if<CandidateItem::QueueEntry>(&selected->content) : nullptr;
    if (!entry)
        return false;
    if (appDelegate->controller().state.isOpen)
        appDelegate->cancelCandidateMode();
    appDelegate->showSnippetEditor(entry->text);
    return true;
}

void CandidateWindow::triggerPasteAll(CandidatePanelHost::PasteAll action)
{
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::queue || appDelegate->isQueueEmpty())
        return;
    if (appDelegate->canUseAccessibility())
        appDelegate->runPasteAll(action);
    else
        appDelegate->showFeedbackMessage(QStringLiteral("Accessibility Required"));
}

void CandidateWindow::didClickPasteAllVertical()
{
    triggerPasteAll(CandidatePanelHost::PasteAll::vertical);
}

void CandidateWindow::didClickPasteAllInline()
{
    triggerPasteAll(CandidatePanelHost::PasteAll::inlined);
}

void CandidateWindow::didClickBack()
{
    stopAutoFill(false);
    commitActivePreviewEdits();
    orderOutFormatPanel();
    if (appDelegate)
        appDelegate->cancelCandidateMode();
}

// Clicks.

bool CandidateWindow::routeMouseDown(QMouseEvent* event)
{
    // A click on this panel gives it the keyboard back from the format panel.
    if (formatPanel && formatPanel->holdsKeyboard())
        takeKeyboard();
    return handleCandidateRowMouseDown(event) || handlePreviewControlMouseDown(event)
        || handlePreviewRowMouseDown(event);
}

bool CandidateWindow::handleCandidateRowMouseDown(QMouseEvent* event)
{
    if (!appDelegate || stackView->isHidden())
        return false;
    const PopupMode mode = appDelegate->controller().state.mode;
    if (mode != PopupMode::queue && mode != PopupMode::smartSource)
        return false;
    const QPoint point = stackView->mapFromGlobal(event->globalPosition().toPoint());
    if (!stackView->rect().contains(point))
        return false;
    for (int slot = 0; slot < rowViews.size(); ++slot) {
        CandidateRowView* row = rowViews.at(slot);
        if (row->isHidden() || !row->geometry().contains(point))
            continue;
        if (const auto action = row->actionIdentifier(point - row->pos())) {
            handleRowAction(slot, *action);
            return true;
        }
        if (mode != PopupMode::queue)
            return false;
        rowClicked(appDelegate->controller().state.visibleStartIndex + slot);
        return true;
    }
    return false;
}

bool CandidateWindow::handlePreviewControlMouseDown(QMouseEvent* event)
{
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::smartFillPreview)
        return false;
    for (QPushButton* button : {formatButton, backButton, fillNextButton, static_cast<QPushButton*>(fillButton)}) {
        if (!isShownAndOpaque(button))
            continue;
        if (!button->rect().contains(button->mapFromGlobal(event->globalPosition().toPoint())))
            continue;
        if (button->isEnabled())
            button->click();
        return true;
    }
    return false;
}

void CandidateWindow::rowClicked(int index)
{
    if (!appDelegate || appDelegate->controller().state.mode != PopupMode::queue)
        return;
    const std::optional<CandidateItem> item = itemAt(index);
    const std::optional<QString> text = item ? CandidatePaste::text(*item) : std::nullopt;
    if (text && !text->isEmpty())
        appDelegate->pasteCandidateWithHighlight(index);
}

void CandidateWindow::handleRowAction(int slot, const QString& action)
{
    if (!appDelegate)
        return;
    const std::optional<CandidateItem> item = itemAt(appDelegate->controller().state.visibleStartIndex + slot);
    if (!item)
        return;
    if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item->content)) {
        if (action != QLatin1String("snippet"))
            return;
        if (appDelegate->controller().state.isOpen)
            appDelegate->cancelCandidateMode();
        appDelegate->showSnippetEditor(entry->text);
    } else if (const auto* source = std::get_if<SmartSource>(&item->content)) {
        if (const auto mode = smartFillModeFromRawValue(action))
            requestPreview(*mode, *source);
    }
}

// Scrolling.

bool CandidateWindow::handleCandidateScroll(QWheelEvent* event)
{
    if (!appDelegate)
        return false;
    const CandidatePopupState& state = appDelegate->controller().state;
    const int limit = state.isCandidateListExpanded ? CandidateAppearance::slotCount : 4;
    const bool precise = !event->pixelDelta().isNull();
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / angleUnitsPerLine;
    if (!state.isOpen || state.mode == PopupMode::smartFillPreview || stackView->isHidden()
        || state.items.size() <= limit
        || !shadowContainer->geometry().contains(mapFromGlobal(event->globalPosition().toPoint()))
        || std::abs(delta) <= 0.01)
        return false;

    const quint64 time = event->timestamp();
    const bool afterAPause = event->phase() == Qt::NoScrollPhase
        && (time < lastCandidateScrollTime || time - lastCandidateScrollTime > scrollGesturePauseMs);
    lastCandidateScrollTime = time;
    if (event->phase() == Qt::ScrollBegin || afterAPause)
        candidateScrollRemainder = 0;
    candidateScrollRemainder += delta * (precise ? 1.0 : pointsPerLine);
    const int steps = int(std::abs(candidateScrollRemainder) / pointsPerStep);
    if (steps > 0) {
        const bool down = candidateScrollRemainder < 0;
        appDelegate->controller().scrollSelection(down, steps);
        candidateScrollRemainder += (down ? 1 : -1) * pointsPerStep * steps;
    }
    if (event->phase() == Qt::ScrollEnd)
        candidateScrollRemainder = 0;
    return true;
}
