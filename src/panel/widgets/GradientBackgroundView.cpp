/*
 * Fills a rounded rectangle with the style's vertical gradient, lays the sheen over it in the
 * smart style, and strokes a border if it has a width. setStyle asks for a repaint itself, but the
 * corner and border settings are plain fields, so changing them shows only at the next repaint.
 */
#include "panel/widgets/GradientBackgroundView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientBackgroundView::GradientBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void GradientBackgroundView::setStyle(PanelStyle style)
{
    style_ = style;
    update();
}

void GradientBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);

    const bool smart = style_ == PanelStyle::smart;
    QLinearGradient gradient(bounds.center().x(), bounds.top(), bounds.center().x(), bounds.bottom());
    gradient.setColorAt(0, smart ? PanelPalette::smartTop() : PanelPalette::queueTop());
    gradient.setColorAt(1, smart ? PanelPalette::smartBottom() : PanelPalette::queueBottom());
    painter.fillPath(shape, gradient);

    if (smart) {
        QLinearGradient sheen(bounds.topLeft(), bounds.bottomRight());
        sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.18f));
        // Halfway to this stop, at 0.24, the white has alpha 0.12.
        sheen.setColorAt(0.48, QColor::fromRgbF(1, 1, 1, 0.06f));
        sheen.setColorAt(1, Qt::transparent);
        painter.fillPath(shape, sheen);
    }
    if (borderWidth > 0) {
        // The pen straddles its path, so a border of 2 is moved in by 1 to stay wholly inside the
        // widget.
        const double inset = borderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
        painter.strokePath(edge, QPen(borderColor, borderWidth));
    }
}
