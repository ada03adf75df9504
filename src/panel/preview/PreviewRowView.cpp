/*
 * Shows one preview item and lets its value be edited in place. The row is either displaying, with
 * the value label visible, or editing, with the line edit in the same spot; beginEditing() and
 * finishEditing() are the only ways between the two. Values from the model are refused during an
 * edit, while status is still applied. Presses near the value, the editor or the checkbox are
 * sorted by the row and passed on, and results leave as signals that carry the item's id.
 */
#include "panel/preview/PreviewRowView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/PanelText.h"
#include "panel/preview/ElidedLabel.h"
#include "panel/preview/PreviewCheckboxView.h"
#include "panel/preview/PreviewEditTextField.h"
#include "panel/preview/SpinnerView.h"
#include "platform/Scheduler.h"
#include "smartfill/PreviewValueFormatter.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

using PanelText::setTextColour;
using PanelText::systemFont;

namespace {

constexpr int labelWidth = 118;
constexpr int valueGap = 10;
constexpr int checkboxSide = 20;
constexpr int editHeight = 26;
constexpr QSize spinnerSize(18, 18);
constexpr QSize pendingSize(24, 20);
// The checkbox's click zone: the row's right strip, and the checkbox grown.
constexpr int checkboxStripWidth = 44;
constexpr int checkboxGrowX = 10;
constexpr int checkboxGrowY = 6;
// A click near the editor or the value still counts as on it.
constexpr QMargins editFieldSlop(2, 4, 2, 4);
constexpr QMargins valueSlop(2, 6, 2, 6);
constexpr double busyAlpha = 0.6;
constexpr double uncheckedAlpha = 0.38;
// The slide-in of an arriving value: 34 from the right while it fades in.
constexpr int slideDistance = 34;
constexpr int slideMilliseconds = 280;

QColor whiteAt(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

// QRect::center() rounds down for even sizes, and the added 1 makes up for it. In a box 20 wide at
// x = 280 the centre is 289, so a spinner 18 wide starts at 289 - 9 + 1 = 281, with 1 free on each
// side.
QRect centredOn(const QRect& anchor, const QSize& size)
{
    return QRect(anchor.center().x() - size.width() / 2 + 1, anchor.center().y() - size.height() / 2 + 1,
                 size.width(), size.height());
}

} // namespace

PreviewRowView::PreviewRowView(QWidget* parent)
    : QWidget(parent)
{
    setup();
}

void PreviewRowView::setup()
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(width(), rowHeight);

    labelField = new ElidedLabel(this);
    labelField->setFont(systemFont(12, QFont::Bold));
    labelField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColour(labelField, PanelPalette::white());

    // The value label sits in a widget of its own so that it is cut at the value area's edge while
    // it slides, instead of running under the checkbox.
    valueClipView = new QWidget(this);
    valueClipView->setAttribute(Qt::WA_TranslucentBackground);
    valueField = new ElidedLabel(valueClipView);
    valueField->setFont(systemFont(12, QFont::DemiBold));
    valueField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label takes ownership of the effect, and applyValueLook() drives it for both the slide
    // and the busy look.
    valueOpacity_ = new QGraphicsOpacityEffect(valueField);
    valueField->setGraphicsEffect(valueOpacity_);

    editField = new PreviewEditTextField(this);
    editField->setFont(systemFont(12, QFont::DemiBold));
    editField->setFrame(false);
    editField->setStyleSheet(QStringLiteral("QLineEdit { color: rgba(255, 255, 255, 235); background: rgba(255, 255, 255, 26);"
                                            " border: 1px solid rgba(255, 255, 255, 36); border-radius: 8px;"
                                            " padding: 0 6px; }"));
    editField->hide();
    // The editor is the row's child: its callbacks never outlive the row.
    editField->onCommand = [this](PreviewEditTextField::Command command) {
        if (!isEditing)
            return;
        // Escape puts back the last committed value, then commits it: nothing changed, and the mark
        // follows the value put back.
        if (command == PreviewEditTextField::Command::cancel)
            editField->setText(committedValue);
        finishEditing();
    };
    editField->onEndEditing = [this] {
        // finishEditing() moves the focus itself, which brings the control back here. The edit is
        // already being closed then.
        if (isFinishingEdit_)
            return;
        // A press elsewhere took the keyboard. That press is handled first: one on this row's checkbox
        // commits the edit there (and must not open it again), one on another row's value commits it by
        // starting that row's edit, one near this editor hands the keyboard back to it. Whatever is still
        // open without the keyboard on the next turn is committed.
        const QPointer<PreviewRowView> weak(this);
        // The row may be deleted before the next turn, so the callback holds a guarded pointer and
        // checks it first.
        platform::scheduler().after(std::chrono::milliseconds(0), [weak] {
            if (weak && weak->isEditing && !weak->editField->hasFocus())
                weak->finishEditing();
        });
    };

    checkbox = new PreviewCheckboxView(this);
    connect(checkbox, &PreviewCheckboxView::clicked, this, &PreviewRowView::toggleCheckboxFromClick);

    loadingIndicator = new SpinnerView(this);
    pendingLabel = new QLabel(QStringLiteral("•••"), this);
    pendingLabel->setFont(systemFont(13, QFont::Bold));
    pendingLabel->setAlignment(Qt::AlignCenter);
    setTextColour(pendingLabel, whiteAt(0.58));
    pendingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    pendingLabel->hide();

    slideIn_.setStartValue(0.0);
    slideIn_.setEndValue(1.0);
    slideIn_.setDuration(slideMilliseconds);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.18, 0.86), QPointF(0.28, 1.0), QPointF(1.0, 1.0));
    slideIn_.setEasingCurve(curve);
    connect(&slideIn_, &QVariantAnimation::valueChanged, this, [this] { applyValueLook(); });
    connect(&slideIn_, &QVariantAnimation::finished, this, [this] { applyValueLook(); });

    // Needs the checkbox and both labels to exist, so it comes after all the children are made.
    setChecked(true);
    layOut();
}

void PreviewRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Works from the right end inwards. In a row 300 wide the checkbox starts at 280 and the value at
// 118 + 10 = 128, which leaves the value 280 - 10 - 128 = 142. The editor covers the same span, so
// the text does not shift sideways by much when an edit opens.
void PreviewRowView::layOut()
{
    const int rowWidth = width();
    const int height = this->height();
    const QRect box(rowWidth - checkboxSide, (height - checkboxSide) / 2, checkboxSide, checkboxSide);
    labelField->setGeometry(0, 0, std::min(labelWidth, rowWidth), height);
    const int valueLeft = labelWidth + valueGap;
    // A row too narrow for all three parts gives the value no width rather than a negative one.
    const int valueWidth = std::max(box.left() - valueGap - valueLeft, 0);
    valueClipView->setGeometry(valueLeft, (height - rowHeight) / 2, valueWidth, rowHeight);
    // The value label's place depends on the clip view's size, so this must follow the line that
    // sets it.
    applyValueLook();
    editField->setGeometry(valueLeft, (height - editHeight) / 2, valueWidth, editHeight);
    checkbox->setGeometry(box);
    loadingIndicator->setGeometry(centredOn(box, spinnerSize));
    pendingLabel->setGeometry(centredOn(box, pendingSize));
}

// The value label: where the slide-in has it, at the alpha of the row's status.
void PreviewRowView::applyValueLook()
{
    const double progress = isSlidingIn() ? slideIn_.currentValue().toDouble() : 1.0;
    // Halfway through the slide, at progress 0.5, the label is 17 to the right and has half of its
    // alpha; on a busy row that is 0.6 * 0.5 = 0.3.
    valueField->setGeometry(int(std::lround(slideDistance * (1.0 - progress))), 0, valueClipView->width(),
                            valueClipView->height());
    valueOpacity_->setOpacity(valueAlpha_ * progress);
}

bool PreviewRowView::isChecked() const
{
    return checkbox->isChecked;
}

double PreviewRowView::valueOpacity() const
{
    return valueOpacity_->opacity();
}

void PreviewRowView::bindPreviewItem(const QUuid& id, const QString& label)
{
    previewItemID = id;
    labelField->setText(label);
}

// Takes a new model row. During an edit the typed text and the mark stay as they are, and only the
// status changes.
void PreviewRowView::apply(const PreviewPanelViewModel::Row& row)
{
    if (!isEditing) {
        setDisplayValue(row.value, row.shouldAnimateValue);
        setChecked(row.isEnabled);
    }
    setStatus(row.isLoading, row.isPending);
    show();
}

// Changes the look only and sends no signal. Callers that mean a real change emit toggled()
// themselves.
void PreviewRowView::setChecked(bool checked)
{
    checkbox->isChecked = checked;
    checkbox->alpha = checked ? 1.0 : uncheckedAlpha;
    checkbox->update();
    setTextColour(labelField, checked ? PanelPalette::white() : PanelPalette::softWhite());
    setTextColour(valueField, whiteAt(checked ? 0.82 : 0.56));
}

// Sets label and editor to the same one-line text and makes it the committed value, so that Escape
// and the change test in finishEditing() measure against what the model last gave.
void PreviewRowView::setDisplayValue(const QString& value, bool animated)
{
    if (isEditing)
        return;
    const QString shown = PreviewValueFormatter::singleLine(value);
    // Must be read before the new text is stored below. A value slides in only when it replaces
    // nothing: going from empty to 42 slides, going from 42 to 43 just swaps the text.
    const bool showedNothing = lastDisplayedValue.isEmpty();
    valueField->setText(shown);
    editField->setText(shown);
    lastDisplayedValue = shown;
    committedValue = shown;
    if (animated && showedNothing && !shown.isEmpty())
        animateValueSlideIn();
}

void PreviewRowView::animateValueSlideIn()
{
    // Stopping first makes a slide that is still running begin again from the right.
    slideIn_.stop();
    slideIn_.start();
    // Puts the label at its starting place at once, without waiting for the animation's next tick.
    applyValueLook();
}

// Loading and pending both count as busy: the value is dimmed, the checkbox gives its place to the
// spinner or the dots, and no new edit can be opened.
void PreviewRowView::setStatus(bool isLoading, bool isPending)
{
    isLoadingState = isLoading || isPending;
    valueAlpha_ = isLoadingState ? busyAlpha : 1.0;
    applyValueLook();
    checkbox->setHidden(isLoadingState);
    checkbox->isInteractable = !isLoadingState;
    checkbox->alpha = isLoadingState ? uncheckedAlpha : 1.0;
    checkbox->update();
    loadingIndicator->setVisible(isLoading);
    pendingLabel->setVisible(isPending);
    if (isLoading)
        loadingIndicator->startAnimation();
    else
        loadingIndicator->stopAnimation();
}

// Lets the owner close an open edit from outside. It does nothing when the row is not being
// edited.
void PreviewRowView::commitActiveEditIfNeeded()
{
    if (isEditing)
        finishEditing();
}

// Presses the row's own children leave to it: the margins around the editor and the value, and the
// checkbox's strip.

bool PreviewRowView::isForTheEditor(const QPoint& point) const
{
    // During an edit the editor's own margins count even on a busy row. The value area below keeps
    // its geometry while hidden, so it counts during an edit as well.
    if (isEditing && !editField->isHidden() && editField->geometry().marginsAdded(editFieldSlop).contains(point))
        return true;
    return !isLoadingState && valueClipView->geometry().marginsAdded(valueSlop).contains(point);
}

// Passes a press that landed beside the editor on to it, with the position pulled to the nearest
// point inside. A press 2 left of the editor arrives at x = 0 and puts the caret at the start.
void PreviewRowView::forwardToEditor(QMouseEvent* event)
{
    const QPoint local = editField->mapFrom(this, event->position().toPoint());
    const QPoint inside(std::clamp(local.x(), 0, editField->width() - 1), std::clamp(local.y(), 0, editField->height() - 1));
    QMouseEvent forwarded(event->type(), inside, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
    forwarded.setTimestamp(event->timestamp());
    // Delivered directly, before the call returns, so the local event object lives long enough.
    QCoreApplication::sendEvent(editField, &forwarded);
}

void PreviewRowView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        // Other buttons get the default handling and neither open nor commit an edit.
        QWidget::mousePressEvent(event);
    } else if (isForTheEditor(point)) {
        if (!isEditing)
            beginEditing();
        // The press moved the keyboard to the panel before it got here; it belongs to the editor.
        editField->setFocus(Qt::MouseFocusReason);
        // Keeps the following moves and the release going to the editor, so a drag that began in
        // the margin selects text there.
        isForwardingToEditor_ = true;
        forwardToEditor(event);
        event->accept();
    } else if (checkboxClickHitFrame().contains(point) && !checkbox->isHidden() && checkbox->isInteractable) {
        toggleCheckboxFromClick();
        event->accept();
    } else {
        // Left to the parent, for instance a press on the row's label.
        event->ignore();
    }
}

void PreviewRowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: near the editor it selects a word there, as in the editor.
    if (event->button() == Qt::LeftButton && isEditing && isForTheEditor(event->position().toPoint())) {
        editField->setFocus(Qt::MouseFocusReason);
        isForwardingToEditor_ = true;
        forwardToEditor(event);
        event->accept();
        return;
    }
    // Away from an open editor the second press counts as a plain one, so fast clicks on the
    // checkbox are not lost.
    mousePressEvent(event);
}

void PreviewRowView::mouseMoveEvent(QMouseEvent* event)
{
    if (isForwardingToEditor_ && isEditing)
        forwardToEditor(event);
    else
        QWidget::mouseMoveEvent(event);
}

void PreviewRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on every release, even if the edit was closed in between, so that a later move is
    // not sent to the editor by mistake.
    const bool wasForwarding = std::exchange(isForwardingToEditor_, false);
    if (wasForwarding && isEditing)
        forwardToEditor(event);
    else
        QWidget::mouseReleaseEvent(event);
}

// The area near the checkbox that acts as the checkbox. At a width of 300 the strip runs from 256
// to the right edge over the full height, and the grown box starts at 270, inside the strip, so it
// adds only what sticks out of the row.
QRect PreviewRowView::checkboxClickHitFrame() const
{
    // A row narrower than the strip is covered whole.
    const QRect strip(std::max(width() - checkboxStripWidth, 0), 0, std::min(width(), checkboxStripWidth), height());
    const QRect box = checkbox->geometry();
    if (box.width() <= 0 || box.height() <= 0)
        return strip;
    return strip.united(box.marginsAdded(QMargins(checkboxGrowX, checkboxGrowY, checkboxGrowX, checkboxGrowY)));
}

// Switches the row from label to editor. A busy row and one already being edited are left as they
// are, so a repeated call sends no second signal.
void PreviewRowView::beginEditing()
{
    if (isLoadingState || isEditing)
        return;
    // Set before the signals go out: a handler that applies fresh model data meanwhile finds the
    // edit open and leaves its text and mark alone.
    isEditing = true;
    Q_EMIT editingBegan();
    // The row counts as unchecked while it is being edited.
    setChecked(false);
    if (previewItemID)
        Q_EMIT toggled(*previewItemID, false);
    // Starts from the shown text, while committedValue stays untouched for Escape to return to.
    editField->setText(valueField->text());
    valueClipView->hide();
    editField->show();
    editField->setFocus(Qt::MouseFocusReason);
    // Typing replaces the whole value. When a press opened the edit, that press is passed on
    // afterwards and places the caret instead.
    editField->selectAll();
}

// Closes the edit and reports it: the value first, if it changed, and then the checked state.
// Every way of committing ends here, and the first check makes a second call harmless.
void PreviewRowView::finishEditing()
{
    if (!isEditing)
        return;
    // Covers the focus change below, which would otherwise be taken for the user leaving the
    // editor.
    isFinishingEdit_ = true;
    // Pasted or typed text is brought to the same one-line form as committedValue, so the
    // comparison below is between like and like.
    const QString value = PreviewValueFormatter::singleLine(editField->text());
    editField->setText(value);
    valueField->setText(value);
    // The keyboard goes back to the window before the editor hides, so it lands nowhere else.
    if (editField->hasFocus() && window())
        window()->setFocus(Qt::OtherFocusReason);
    valueClipView->show();
    editField->hide();
    // Cleared before the signals, so a handler that applies the model's answer can update the
    // label again.
    isEditing = false;
    if (value != committedValue) {
        // Stored before the signal is sent, so the same value is not reported twice.
        committedValue = value;
        lastDisplayedValue = value;
        if (previewItemID)
            Q_EMIT valueChanged(*previewItemID, value);
    }
    // The mark follows the text, not its state before the edit: 42 gives a checked row, while an
    // empty text or one of blanks gives an unchecked one.
    const bool checked = !value.trimmed().isEmpty();
    setChecked(checked);
    if (previewItemID)
        Q_EMIT toggled(*previewItemID, checked);
    isFinishingEdit_ = false;
}

// A press on the checkbox opens the editor or commits it. The mark changes only as a result of
// that, which is why nothing here flips it.
void PreviewRowView::toggleCheckboxFromClick()
{
    if (isLoadingState)
        return;
    if (isEditing)
        finishEditing();
    else
        beginEditing();
}
