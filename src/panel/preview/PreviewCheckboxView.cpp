/*
 * Draws a ring with an optional check mark and turns an accepted left press into a signal. The
 * fields it draws from are public and plain, so whoever changes them must also call update() to
 * see the change. A press does not alter the checked state.
 */
#include "panel/preview/PreviewCheckboxView.h"

#include "panel/widgets/PanelPalette.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr double ringInset = 1.5;
constexpr double ringWidth = 1.8;
constexpr double checkedRingAlpha = 0.78;
constexpr double uncheckedRingAlpha = 0.46;
constexpr double markPixelSize = 13;

} // namespace

PreviewCheckboxView::PreviewCheckboxView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Toggle value / edit this field"));
}

bool PreviewCheckboxView::takesClick(const QPoint& point) const
{
    // Asks isHidden() and not isVisible(), so the answer does not depend on whether the window
    // around it is shown.
    return !isHidden() && alpha > 0.01 && isInteractable && rect().contains(point);
}

void PreviewCheckboxView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the ring's own alpha: an unchecked ring at alpha 0.38 is drawn at 0.38 *
    // 0.46, about 0.17.
    painter.setOpacity(alpha);
    QColor ring = PanelPalette::smartAccent();
    ring.setAlphaF(float(isChecked ? checkedRingAlpha : uncheckedRingAlpha));
    painter.setPen(QPen(ring, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // The stroke reaches 0.9 to either side of this line, so an inset of 1.5 keeps it inside the
    // widget with 0.6 to spare.
    const QRectF bounds = QRectF(rect()).adjusted(ringInset, ringInset, -ringInset, -ringInset);
    painter.drawEllipse(bounds);
    if (!isChecked)
        return;
    QFont font = QApplication::font();
    font.setPixelSize(int(markPixelSize));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(PanelPalette::smartAccent());
    const QString mark = QStringLiteral("✓");
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(mark), metrics.height());
    // Half a point below the middle.
    const QRectF markRect(QRectF(rect()).center().x() - size.width() / 2,
                          QRectF(rect()).center().y() - size.height() / 2 + 0.5, size.width(), size.height());
    painter.drawText(markRect, Qt::AlignCenter, mark);
}

void PreviewCheckboxView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !takesClick(event->position().toPoint())) {
        // The base class ignores the press, which lets it go on to the parent row.
        QWidget::mousePressEvent(event);
        return;
    }
    Q_EMIT clicked();
}
