/*
 * Paints one rounded path, filled first and then stroked, from values whose setters only ask for a
 * repaint.
 */
#include "settings/widgets/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(qreal radius, const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , fill_(fill)
{
}

void RoundedPanel::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void RoundedPanel::setOutline(const QColor& color, qreal width)
{
    outline_ = color;
    outlineWidth_ = width;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width comes off each side to keep the stroke
    // inside the widget: 0.5 gives 0.25.
    const qreal inset = outlineWidth_ / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    painter.fillPath(shape, fill_);
    // Qt draws a zero-width pen as a one-pixel line, hence the width check.
    if (outlineWidth_ > 0 && outline_.alpha() > 0) {
        painter.setPen(QPen(outline_, outlineWidth_));
        painter.drawPath(shape);
    }
}
