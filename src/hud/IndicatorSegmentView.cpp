/*
 * Strokes one segment's whole path as a faint track and, once fillAmount is above 0, again as a
 * glowing fill that gains opacity rather than length, all scaled about the frame's centre.
 */
#include "hud/IndicatorSegmentView.h"

#include "hud/HudShadow.h"
#include "hud/SegmentShape.h"

#include <QPainter>

namespace {

QPen segmentPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

void IndicatorSegmentView::paint(QPainter& painter, const QRectF& frame) const
{
    const QPainterPath path = SegmentShape{index, total}.path(frame);
    painter.save();
    // Multiplied, so that an opacity set by the caller stays in force.
    painter.setOpacity(painter.opacity() * opacity());
    painter.translate(frame.center());
    painter.scale(scale(), scale());
    painter.translate(-frame.center());

    painter.strokePath(path, segmentPen(withOpacity(emptyColor, 0.35), 6.0));
    if (fillAmount > 0.0) {
        const QColor fill = withOpacity(filledColor, fillAmount);
        const double width = fillLineWidth();
        // boundingRect() leaves out the pen, so the area grows by the line width on each side to
        // hold the stroke and its round caps.
        HudShadow::drawWithShadow(painter, path.boundingRect().adjusted(-width, -width, width, width),
                                  withOpacity(filledColor, 0.4 * fillAmount), glowRadius(), QPointF(),
                                  [&](QPainter& target) { target.strokePath(path, segmentPen(fill, width)); });
    }
    painter.restore();
}
