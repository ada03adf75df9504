/*
 * Paints the disc from back to front: a shadow through SoftGlow, a solid base, a translucent
 * gradient and a thin ring.
 */
#include "panel/widgets/FillButtonBackgroundView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/SoftGlow.h"

#include <QLinearGradient>
#include <QPainter>

FillButtonBackgroundView::FillButtonBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FillButtonBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(5, 5, -5, -5);

    SoftGlow::paint(painter, disc, QColor::fromRgbF(0, 0, 0, 0.2f), 8, QPointF(0, 4), [&](QPainter& target) {
        target.setPen(Qt::NoPen);
        // Only the coverage of this shape counts, since SoftGlow replaces its colour with the
        // shadow's.
        target.setBrush(Qt::black);
        target.drawEllipse(disc);
    });
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelPalette::smartBottom());
    painter.drawEllipse(disc);

    // The gradient runs from smartBottom at the top to smartTop at the bottom, the reverse of
    // GradientBackgroundView. At alpha 0.76 the base disc still gives about a quarter of the
    // colour.
    QColor top = PanelPalette::smartBottom();
    top.setAlphaF(0.76f);
    QColor bottom = PanelPalette::smartTop();
    bottom.setAlphaF(0.76f);
    QLinearGradient gradient(disc.center().x(), disc.top(), disc.center().x(), disc.bottom());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setBrush(gradient);
    painter.drawEllipse(disc);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.drawEllipse(QRectF(rect()).adjusted(10, 10, -10, -10));
}
