/*
 * Draws one of two figures around a point, the colour chosen by isFull, the size and opacity by
 * activity. The painter's state is saved first and restored last, so the caller's transform and
 * opacity survive.
 */
#include "hud/CentralMotif.h"

#include "hud/SmartSearchMotif.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A rounded square of side 16 centred on `center`, outlined with width 3.
void paintSquare(QPainter& painter, const QPointF& center, const QColor& stroke, const QColor& fill)
{
    const QRectF square(center.x() - 8, center.y() - 8, 16, 16);
    QPainterPath path;
    path.addRoundedRect(square, 3.5, 3.5);
    if (fill.alpha() > 0)
        painter.fillRect(square, fill);
    // The square-cornered fill stays under this outline: its corner lies 3.5 * 1.414 = 4.95 from
    // the arc's centre, and the stroke reaches 3.5 + 1.5 = 5.
    QPen pen(stroke, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

} // namespace

void CentralMotif::paint(QPainter& painter, const QPointF& center) const
{
    const QColor color = isFull ? filledColor : mutedColor;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    painter.translate(center);
    painter.scale(scale(), scale());
    // Shifting there and back keeps the centre fixed: at scale 0.8 a point 10 away lands 8 away.
    painter.translate(-center);
    if (motif == FeedbackMotif::smart) {
        SmartSearchMotif{color, 24.0, QPointF(1.5, -1.5)}.paint(painter, center);
    } else {
        QColor tint = filledColor;
        tint.setAlphaF(0.15f);
        paintSquare(painter, center + QPointF(-2, -2), color, Qt::transparent);
        paintSquare(painter, center + QPointF(2, 2), color, isFull ? tint : QColor(Qt::transparent));
    }
    painter.restore();
}
