/*
 * Draws a magnifier and a four-point star as one glowing icon. Both shapes scale fixed proportions
 * to the same centred square, so they stay aligned when given the same rectangle. Painting strokes
 * the first and fills the second inside one shadow call.
 */
#include "hud/SmartSearchMotif.h"

#include "hud/HudShadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The square design box: side S, centred in the rectangle.
QRectF designBox(const QRectF& rect)
{
    const double side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

QPainterPath SmartSearchPanelMagnifierShape::path(const QRectF& rect) const
{
    const QRectF box = designBox(rect);
    const double s = box.width();
    const QPointF origin = box.topLeft();
    // The lens centre lies left of the middle, which leaves room for the handle at the lower
    // right.
    const QPointF center = origin + QPointF(0.38 * s, 0.51 * s);
    const double radius = 0.28 * s;

    QPainterPath path;
    for (int i = 0; i <= 40; ++i) {
        // Forty-one points run counter-clockwise from 100 to 350 degrees, leaving 110 degrees open
        // at the upper right. The sine is subtracted below because y grows downwards.
        const double theta = (100.0 + 250.0 * i / 40.0) * std::numbers::pi / 180.0;
        const QPointF point(center.x() + radius * std::cos(theta), center.y() - radius * std::sin(theta));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    // The handle begins 0.196 of the side right of and below the lens centre, about 0.277 away, so
    // it meets the rim of radius 0.28.
    path.moveTo(origin + QPointF(0.576 * s, 0.706 * s));
    path.lineTo(origin + QPointF(0.816 * s, 0.946 * s));
    return path;
}

QPainterPath SmartSearchPanelSparkleShape::path(const QRectF& rect) const
{
    const QRectF box = designBox(rect);
    // The star is laid out on a grid of 18 units, with half-width 2.7 and half-height 3.78.
    const double u = box.width() / 18.0;
    const QPointF c = box.topLeft() + QPointF(10 * u, 5.8 * u);
    const double a = 2.7 * u;
    const double b = 3.78 * u;
    const auto at = [&](double x, double y) { return c + QPointF(x * a, y * b); };

    QPainterPath path;
    path.moveTo(at(0, -1));
    path.cubicTo(at(0.1, -0.44), at(0.45, -0.1), at(1, 0));
    path.cubicTo(at(0.45, 0.1), at(0.1, 0.44), at(0, 1));
    path.cubicTo(at(-0.1, 0.44), at(-0.45, 0.1), at(-1, 0));
    path.cubicTo(at(-0.45, -0.1), at(-0.1, -0.44), at(0, -1));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

void SmartSearchMotif::paint(QPainter& painter, const QPointF& center) const
{
    constexpr double frameSide = 32.0;
    const QPointF middle = center + visualCenterOffset;
    const QRectF frame(middle.x() - frameSide / 2, middle.y() - frameSide / 2, frameSide, frameSide);
    const QRectF icon(middle.x() - iconSize / 2, middle.y() - iconSize / 2, iconSize, iconSize);
    QColor glow = color;
    glow.setAlphaF(float(color.alphaF() * 0.38));

    HudShadow::drawWithShadow(painter, frame, glow, 3.0, QPointF(), [&](QPainter& target) {
        // The line width grows with the icon: at the default size of 24 it is 1.8.
        QPen pen(color, 1.35 * iconSize / 18.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        target.strokePath(SmartSearchPanelMagnifierShape().path(icon), pen);
        target.fillPath(SmartSearchPanelSparkleShape().path(icon), color);
    });
}
