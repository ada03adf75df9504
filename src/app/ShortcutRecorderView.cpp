/*
 * Turns a button into a recorder for one key combination. A click leads to startRecording(), which
 * hangs a KeyMonitor on the application object; key presses then pass through it to
 * handleKeyPress(), which takes the shortcut and finishes with stopRecording(). The flag
 * isRecording_ picks both the label and the colours, so each change of it is followed by a new
 * text and a repaint.
 */
#include "app/ShortcutRecorderView.h"

#include "platform/KeyCodes.h"
#include "platform/QtKeyEvents.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int minimumTextWidth = 80;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr qreal cornerRadius = 6;
} // namespace

// Watches every key press of the application while recording.
class ShortcutRecorderView::KeyMonitor final : public QObject {
public:
    explicit KeyMonitor(ShortcutRecorderView* view)
        : view_(view)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // A true result makes Qt drop the event, so the focused widget never sees the recorded
        // key.
        return view_->handleKeyPress(*static_cast<QKeyEvent*>(event));
    }

private:
    ShortcutRecorderView* view_;
};

ShortcutRecorderView::ShortcutRecorderView(ShortcutAction action, Shortcut shortcut, QWidget* parent)
    : QAbstractButton(parent)
    , action_(action)
    , shortcut_(shortcut)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setText(labelText());
    connect(this, &QAbstractButton::clicked, this, [this] { startRecording(); });
}

ShortcutRecorderView::~ShortcutRecorderView()
{
    // The monitor has no parent and points back at this view; left installed, it would pass the
    // next key press to a destroyed object.
    stopRecording();
}

void ShortcutRecorderView::setShortcut(const Shortcut& shortcut)
{
    shortcut_ = shortcut;
    setText(labelText());
    updateGeometry();
}

void ShortcutRecorderView::startRecording()
{
    if (isRecording_)
        return;
    isRecording_ = true;
    // Nothing else owns the monitor, so stopRecording() has to dispose of it. The check above
    // keeps a second click from replacing a monitor that is still installed.
    eventMonitor_ = new KeyMonitor(this);
    qApp->installEventFilter(eventMonitor_);
    setText(labelText());
    update();
}

void ShortcutRecorderView::stopRecording()
{
    // May be called when nothing is being recorded, as hideEvent() and the destructor do; the null
    // check then skips the removal.
    isRecording_ = false;
    if (eventMonitor_) {
        qApp->removeEventFilter(eventMonitor_);
        // Recording usually ends inside the monitor's own filter call.
        eventMonitor_->deleteLater();
        eventMonitor_ = nullptr;
    }
    setText(labelText());
    update();
}

bool ShortcutRecorderView::handleKeyPress(const QKeyEvent& event)
{
    if (platform::QtKeyEvents::isModifierKey(event))
        return true;
    const std::optional<quint16> keyCode = platform::QtKeyEvents::keyCode(event);
    // A key the shortcut model has no code for (a letter of another alphabet, say) keeps the shortcut.
    if (keyCode && *keyCode != platform::KeyCode::escape) {
        // The shortcut is stored before the report, and recording ends after it. A callback that
        // calls setShortcut() therefore has the last word: stopRecording() builds the label from
        // whatever shortcut_ holds by then.
        shortcut_ = Shortcut(*keyCode, Shortcut::normalize(platform::QtKeyEvents::modifierFlags(event.modifiers())));
        if (onChanged)
            onChanged(shortcut_);
    }
    stopRecording();
    updateGeometry();
    return true;
}

QString ShortcutRecorderView::labelText() const
{
    return isRecording_ ? QStringLiteral("Press new shortcut…") : shortcut_.displayString();
}

QSize ShortcutRecorderView::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 50 pixels wide is raised to 80 and gives a width of 80 + 2 * 10 = 100; one of 120
    // pixels gives 140.
    const int textWidth = std::max(minimumTextWidth, metrics.horizontalAdvance(text()));
    return {textWidth + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ShortcutRecorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor fill = isRecording_ ? accent : primary;
    fill.setAlphaF(isRecording_ ? 0.1f : 0.05f);
    QColor stroke = isRecording_ ? accent : primary;
    if (!isRecording_)
        stroke.setAlphaF(0.1f);

    // The outline is centred on its path, so half a pixel of inset keeps it inside: at width 100
    // the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);

    painter.setPen(primary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ShortcutRecorderView::hideEvent(QHideEvent* event)
{
    // A hidden recorder must not go on swallowing the application's keys.
    stopRecording();
    QAbstractButton::hideEvent(event);
}
