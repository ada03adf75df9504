/*
 * Records one key combination for one action in a clickable label. A click installs the view as an
 * event filter on the whole application; the filter passes the next usable key press to record(),
 * which stores it, reports it through onChanged and ends the recording. Every way out (a recorded
 * key, Esc, a deactivated window, hiding, destruction) goes through stopRecording(), so the filter
 * is removed and onRecordingChanged(false) follows each onRecordingChanged(true). The label's
 * text, size and colours all depend on isRecording_.
 */
#include "shortcuts/ShortcutRecorderView.h"

#include "platform/keys/QtKeyEvents.h"
#include "shortcuts/StoredShortcut.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int minimumTextWidth = 80;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr qreal cornerRadius = 6;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(ShortcutAction action, const Shortcut& shortcut, QWidget* parent)
    : QAbstractButton(parent)
    , action_(action)
    , shortcut_(shortcut)
{
    // Recording needs no keyboard focus, since keys arrive through the application's event filter;
    // a click therefore leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title(action));
    connect(this, &QAbstractButton::clicked, this, [this] { startRecording(); });
}

ShortcutRecorderView::~ShortcutRecorderView()
{
    // Destroying the view in mid-recording still reports the end, so whatever onRecordingChanged
    // captures must be alive at this point.
    stopRecording();
}

void ShortcutRecorderView::setShortcut(const Shortcut& shortcut)
{
    shortcut_ = shortcut;
    // The size hint follows the label's text, so the layout has to ask for it again whenever the
    // text changes.
    updateGeometry();
    update();
}

QString ShortcutRecorderView::labelText() const
{
    return isRecording_ ? QStringLiteral("Press new shortcut\u2026") : shortcut_.displayString();
}

void ShortcutRecorderView::startRecording()
{
    if (isRecording_)
        return;
    isRecording_ = true;
    // A filter on the application object sees an event before its receiver does, whichever widget
    // has the focus.
    qApp->installEventFilter(this);
    eventMonitor_ = true;
    updateGeometry();
    update();
    // Called last, so the callback already finds isRecording() true and the filter in place.
    if (onRecordingChanged)
        onRecordingChanged(true);
}

void ShortcutRecorderView::stopRecording()
{
    // Remembered before the flag is cleared: repeated calls, such as a hide followed by
    // destruction, report the end once.
    const bool wasRecording = isRecording_;
    isRecording_ = false;
    if (eventMonitor_) {
        qApp->removeEventFilter(this);
        eventMonitor_ = false;
    }
    updateGeometry();
    update();
    if (wasRecording && onRecordingChanged)
        onRecordingChanged(false);
}

bool ShortcutRecorderView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also sends key events to the QWindow behind a widget window; the cast gives null for
    // those and they pass through untouched.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Only keys typed into this view's window are recorded: not those of the program's other windows.
    if (!isRecording_ || !widget || widget->window() != window())
        return QAbstractButton::eventFilter(watched, event);
    if (event->type() == QEvent::WindowDeactivate && widget == window()) {
        // The user went elsewhere: the hot keys, off while recording, work again.
        stopRecording();
        return QAbstractButton::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Keeps menu and window shortcuts from taking the key before it is recorded.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QAbstractButton::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // A modifier pressed on its own is part of the combination still being typed.
    if (platform::QtKeyEvents::isModifierKey(key))
        return true;
    record(key);
    return true;
}

void ShortcutRecorderView::record(const QKeyEvent& event)
{
    const Shortcut recorded(platform::QtKeyEvents::combination(event));
    // A key the settings cannot store is not taken; recording goes on.
    if (!StoredShortcut::keyCode(recorded.combination()))
        return;
    // Only the key is compared, so Esc cancels with modifiers held as well. It gets past the check
    // above because it has a stored number, 53.
    if (recorded.key != Qt::Key_Escape) {
        shortcut_ = recorded;
        // Runs before stopRecording(), so onChanged is called while isRecording() is still true.
        if (onChanged)
            onChanged(shortcut_);
    }
    stopRecording();
}

void ShortcutRecorderView::hideEvent(QHideEvent* event)
{
    // A hidden view would otherwise go on swallowing the keys typed into its window.
    stopRecording();
    QAbstractButton::hideEvent(event);
}

// Used both for measuring in sizeHint() and for drawing in paintEvent(); the two must agree or the
// text may not fit.
QFont ShortcutRecorderView::labelFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

QSize ShortcutRecorderView::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // A label 50 pixels wide is widened to 80 and gives a hint of 100; one of 130 gives 150.
    const int textWidth = std::max(minimumTextWidth, metrics.horizontalAdvance(labelText()));
    return {textWidth + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ShortcutRecorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);

    QPainterPath shape;
    // The half-pixel inset puts the centre of the 1-pixel outline in the middle of a pixel, which
    // keeps the antialiased line sharp and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, isRecording_ ? withAlpha(accent, 0.1) : withAlpha(primary, 0.05));
    painter.setPen(QPen(isRecording_ ? accent : withAlpha(primary, 0.1), 1));
    painter.drawPath(shape);

    painter.setPen(primary);
    painter.setFont(labelFont());
    painter.drawText(rect(), Qt::AlignCenter, labelText());
}
