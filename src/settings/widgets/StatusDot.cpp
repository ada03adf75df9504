/*
 * Paints an antialiased circle over its whole fixed square, without a pen, as an outline centred
 * on the edge would be partly cut off by the widget's border.
 */
#include "settings/widgets/StatusDot.h"

#include <QPainter>

StatusDot::StatusDot(int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , color_(color)
{
    setFixedSize(side, side);
}

void StatusDot::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}
