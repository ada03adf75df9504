#include "panel/window/PanelInputRouter.h"

#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "panel/session/CandidatePaste.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/session/PreviewFill.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/widgets/HoverButton.h"
#include "panel/window/CandidateAppearance.h"
#include "panel/window/CandidateRowView.h"
#include "panel/window/CandidateWindowViews.h"
#include "platform/runtime/Log.h"
#include "platform/KeyMap.h"
#include "platform/keys/QtKeyEvents.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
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

// The digit 1 to 9 of a key by its position: what the keyboard's number-row key carries in the layout
// in use; for a key event with no hardware key code, the model's key codes of the number row.
std::optional<int> digitOf(const QKeyEvent& event, quint16 keyCode)
{
    if (event.nativeScanCode() != 0)
        return platform::keyMap().digit(event.nativeScanCode());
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

bool isEditingAnyRow(const QList<PreviewRowView*>& rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const PreviewRowView* row) { return row->isEditing; });
}

} // namespace

PanelInputRouter::PanelInputRouter(QWidget& window, const CandidateWindowViews& views, PreviewFill& fill,
                                   std::function<CandidatePanelHost*()> host, std::function<void()> takeKeyboard)
    : window_(window)
    , views_(views)
    , fill_(fill)
    , host_(std::move(host))
    , takeKeyboard_(std::move(takeKeyboard))
{
}

PanelInputRouter::~PanelInputRouter()
{
    watch(false);
}

void PanelInputRouter::watch(bool watching)
{
    if (watching == isWatching_)
        return;
    isWatching_ = watching;
    if (watching)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool PanelInputRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &window_)
        return false;
    switch (event->type()) {
    case QEvent::InputMethod:
        isComposing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    case QEvent::KeyPress: {
        // A key not taken travels up to the parents; it is routed once, at the widget it went to first.
        QWidget* first = QApplication::focusWidget();
        if (watched != (first && first->window() == &window_ ? first : &window_))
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

bool PanelInputRouter::routeKey(QKeyEvent* event)
{
    if (!host_() || platform::QtKeyEvents::isModifierKey(*event))
        return false;
    const platform::InputEvent input = platform::QtKeyEvents::inputEvent(*event);
    const PanelKeyRouter::Key key{input.keyCode, input.modifierFlags, digitOf(*event, input.keyCode)};
    const PanelKeyRouter::Route route = PanelKeyRouter::route(key, keyContext(input));
    if (route.command == PanelKeyRouter::Command::passOn)
        return false;
    perform(route, input);
    return true;
}

PanelKeyRouter::Context PanelInputRouter::keyContext(const platform::InputEvent& input) const
{
    CandidatePanelHost* host = host_();
    const CandidatePopupState& state = host->controller().state();
    PanelKeyRouter::Context context;
    context.mode = state.mode;
    context.isComposing = isComposing_;
    context.searchIsEmpty = views_.searchField->text().isEmpty();
    context.isEditingPreviewRow = isEditingAnyRow(views_.previewRowViews);
    const std::optional<CandidateItem> selected = selectedItem();
    context.selectedIsSmartSource = selected && std::holds_alternative<SmartSource>(selected->content);
    context.canFillNext = views_.fillNextButton->isVisible() && views_.fillNextButton->isEnabled();
    context.matchesPasteAllVertical = host->matchesPasteAll(CandidatePanelHost::PasteAll::vertical, input);
    context.matchesPasteAllInline = host->matchesPasteAll(CandidatePanelHost::PasteAll::inlined, input);
    return context;
}

void PanelInputRouter::perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input)
{
    using Command = PanelKeyRouter::Command;
    CandidatePanelHost& host = *host_();
    CandidateSessionController& controller = host.controller();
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
        host.selectCandidateWithHighlight(route.digitIndex);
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
        fill_.executeFill(route.command == Command::fillNext, false);
        break;
    case Command::confirm:
        host.confirmAndInsert();
        break;
    case Command::saveAsSnippet:
        if (!saveSelectedQueueItemAsSnippet()) {
            const PanelKeyRouter::Route next = PanelKeyRouter::panelAction(keyContext(input));
            if (next.command != Command::passOn)
                perform(next, input);
        }
        break;
    case Command::pasteAllVertical:
        host.runPasteAll(CandidatePanelHost::PasteAll::vertical);
        break;
    case Command::pasteAllInline:
        host.runPasteAll(CandidatePanelHost::PasteAll::inlined);
        break;
    }
}

void PanelInputRouter::requestPreview(SmartFillMode mode, const SmartSource& source)
{
    CandidatePanelHost* host = host_();
    host->controller().preview().requestPreview(mode, source, host->previousActiveApp());
}

std::optional<CandidateItem> PanelInputRouter::itemAt(int index) const
{
    CandidatePanelHost* host = host_();
    if (!host)
        return std::nullopt;
    const QList<CandidateItem>& items = host->controller().state().items;
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index);
}

std::optional<CandidateItem> PanelInputRouter::selectedItem() const
{
    CandidatePanelHost* host = host_();
    return host ? itemAt(host->controller().state().selectedIndex) : std::nullopt;
}

void PanelInputRouter::searchTextEdited(const QString& text)
{
    if (CandidatePanelHost* host = host_())
        host->controller().updateSearch(text);
}

void PanelInputRouter::handleEscape()
{
    if (fill_.isAutoFilling)
        fill_.stopAutoFill(true);
    if (CandidatePanelHost* host = host_())
        host->cancelCandidateMode();
}

void PanelInputRouter::handleDeleteSelectedItem()
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().items.isEmpty())
        return;
    CandidateSessionController& controller = host->controller();
    if (controller.deleteSelectedItem() && controller.state().mode == PopupMode::queue) {
        host->cancelCandidateMode();
        host->showFeedback(0);
    }
}

bool PanelInputRouter::saveSelectedQueueItemAsSnippet()
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::queue)
        return false;
    const std::optional<CandidateItem> selected = selectedItem();
    const auto* entry = selected ? std::get_if<CandidateItem::QueueEntry>(&selected->content) : nullptr;
    if (!entry)
        return false;
    if (host->controller().state().isOpen)
        host->cancelCandidateMode();
    host->showSnippetEditor(entry->text);
    return true;
}

void PanelInputRouter::triggerPasteAll(CandidatePanelHost::PasteAll action)
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::queue || host->isQueueEmpty())
        return;
    if (host->hasDesktopAccess())
        host->runPasteAll(action);
    else
        host->showFeedbackMessage(QStringLiteral("Accessibility Required"));
}

// Clicks.

bool PanelInputRouter::routeMouseDown(QMouseEvent* event)
{
    // A click on this panel gives it the keyboard back from the format panel.
    if (views_.formatPanel && views_.formatPanel->holdsKeyboard())
        takeKeyboard_();
    return handleCandidateRowMouseDown(event) || handlePreviewControlMouseDown(event)
        || handlePreviewRowMouseDown(event);
}

bool PanelInputRouter::handleCandidateRowMouseDown(QMouseEvent* event)
{
    CandidatePanelHost* host = host_();
    if (!host || views_.stackView->isHidden())
        return false;
    const PopupMode mode = host->controller().state().mode;
    if (mode != PopupMode::queue && mode != PopupMode::smartSource)
        return false;
    const QPoint point = views_.stackView->mapFromGlobal(event->globalPosition().toPoint());
    if (!views_.stackView->rect().contains(point))
        return false;
    for (int slot = 0; slot < views_.rowViews.size(); ++slot) {
        CandidateRowView* row = views_.rowViews.at(slot);
        if (row->isHidden() || !row->geometry().contains(point))
            continue;
        if (const auto action = row->actionIdentifier(point - row->pos())) {
            handleRowAction(slot, *action);
            return true;
        }
        if (mode != PopupMode::queue)
            return false;
        rowClicked(host->controller().state().visibleStartIndex + slot);
        return true;
    }
    return false;
}

bool PanelInputRouter::handlePreviewControlMouseDown(QMouseEvent* event)
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::smartFillPreview)
        return false;
    for (QPushButton* button : {views_.formatButton, views_.backButton, views_.fillNextButton,
                                static_cast<QPushButton*>(views_.fillButton)}) {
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

void PanelInputRouter::rowClicked(int index)
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::queue)
        return;
    const std::optional<CandidateItem> item = itemAt(index);
    const std::optional<QString> text = item ? CandidatePaste::text(*item) : std::nullopt;
    if (text && !text->isEmpty())
        host->pasteCandidateWithHighlight(index);
}

void PanelInputRouter::handleRowAction(int slot, const QString& action)
{
    CandidatePanelHost* host = host_();
    if (!host)
        return;
    const std::optional<CandidateItem> item = itemAt(host->controller().state().visibleStartIndex + slot);
    if (!item)
        return;
    if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item->content)) {
        if (action != QLatin1String("snippet"))
            return;
        if (host->controller().state().isOpen)
            host->cancelCandidateMode();
        host->showSnippetEditor(entry->text);
    } else if (const auto* source = std::get_if<SmartSource>(&item->content)) {
        if (const auto mode = smartFillModeFromRawValue(action))
            requestPreview(*mode, *source);
    }
}

// Clicks on the preview's rows.

bool PanelInputRouter::handlePreviewRowMouseDown(QMouseEvent* event)
{
    const int clickCount = clickCountOf(event);
    return handlePreviewEditingMouseDown(event, clickCount) || handlePreviewValueMouseDown(event, clickCount)
        || handlePreviewCheckboxMouseDown(event);
}

std::optional<std::pair<PreviewRowView*, QPoint>> PanelInputRouter::previewRowUnder(QMouseEvent* event) const
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::smartFillPreview
        || views_.previewScrollView->isHidden() || views_.previewStackView->isHidden())
        return std::nullopt;
    const QPoint global = event->globalPosition().toPoint();
    if (!views_.previewScrollView->rect().contains(views_.previewScrollView->mapFromGlobal(global)))
        return std::nullopt;
    views_.previewStackView->layOutRows();
    const QPoint point = views_.previewStackView->mapFromGlobal(global);
    auto* row = qobject_cast<PreviewRowView*>(views_.previewStackView->rowAt(point));
    if (!row || !views_.previewRowViews.contains(row))
        return std::nullopt;
    return std::pair(row, point - row->pos());
}

bool PanelInputRouter::handlePreviewEditingMouseDown(QMouseEvent* event, int clickCount)
{
    const auto hit = isEditingAnyRow(views_.previewRowViews) ? previewRowUnder(event) : std::nullopt;
    return hit
        && hit->first->handleEditFieldMouseDown(hit->second, window_.mapFromGlobal(event->globalPosition().toPoint()),
                                                clickCount);
}

bool PanelInputRouter::handlePreviewValueMouseDown(QMouseEvent* event, int clickCount)
{
    const auto hit = previewRowUnder(event);
    return hit
        && hit->first->handleValueMouseDown(hit->second, window_.mapFromGlobal(event->globalPosition().toPoint()),
                                            clickCount);
}

bool PanelInputRouter::handlePreviewCheckboxMouseDown(QMouseEvent* event)
{
    const auto hit = previewRowUnder(event);
    return hit && hit->first->handleCheckboxMouseDown(hit->second);
}

int PanelInputRouter::clickCountOf(const QMouseEvent* event)
{
    const QPoint point = event->globalPosition().toPoint();
    const quint64 time = event->timestamp();
    const bool continues = lastClick_ && time >= lastClick_->time
        && time - lastClick_->time <= quint64(QApplication::styleHints()->mouseDoubleClickInterval())
        && (point - lastClick_->point).manhattanLength() <= QApplication::styleHints()->startDragDistance();
    lastClick_ = Click{time, point, continues ? lastClick_->count + 1 : 1};
    return lastClick_->count;
}

// Scrolling.

bool PanelInputRouter::handleCandidateScroll(QWheelEvent* event)
{
    CandidatePanelHost* host = host_();
    if (!host)
        return false;
    const CandidatePopupState& state = host->controller().state();
    const int limit = state.isCandidateListExpanded ? CandidateAppearance::slotCount : 4;
    const bool precise = !event->pixelDelta().isNull();
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / angleUnitsPerLine;
    if (!state.isOpen || state.mode == PopupMode::smartFillPreview || views_.stackView->isHidden()
        || state.items.size() <= limit
        || !views_.shadowContainer->geometry().contains(window_.mapFromGlobal(event->globalPosition().toPoint()))
        || std::abs(delta) <= 0.01)
        return false;

    const quint64 time = event->timestamp();
    const bool afterAPause = event->phase() == Qt::NoScrollPhase
        && (time < lastScrollTime_ || time - lastScrollTime_ > scrollGesturePauseMs);
    lastScrollTime_ = time;
    if (event->phase() == Qt::ScrollBegin || afterAPause)
        scrollRemainder_ = 0;
    scrollRemainder_ += delta * (precise ? 1.0 : pointsPerLine);
    const int steps = int(std::abs(scrollRemainder_) / pointsPerStep);
    if (steps > 0) {
        const bool down = scrollRemainder_ < 0;
        host->controller().scrollSelection(down, steps);
        scrollRemainder_ += (down ? 1 : -1) * pointsPerStep * steps;
    }
    if (event->phase() == Qt::ScrollEnd)
        scrollRemainder_ = 0;
    return true;
}
