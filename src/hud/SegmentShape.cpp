/*
 * Turns a segment's index and total into an arc; in a ring of ten, segment 0 runs from -82 to -62
 * degrees, a sweep of 20.
 */
#include "hud/SegmentShape.h"

#include <algorithm>

namespace {
constexpr double gapDegrees = 8.0;
}

double SegmentShape::startAngle() const
{
    return index * 360.0 / total - 90.0 + gapDegrees;
}

double SegmentShape::endAngle() const
{
    return (index + 1) * 360.0 / total - 90.0 - gapDegrees;
}

QPainterPath SegmentShape::path(const QRectF& rect) const
{
    // Half the smaller side less 4 keeps the arc, and a stroke up to 8 wide, inside the rectangle.
    const double radius = std::min(rect.width(), rect.height()) / 2.0 - 4.0;
    const QRectF circle(rect.center().x() - radius, rect.center().y() - radius, 2 * radius, 2 * radius);
    // Qt counts angles counter-clockwise on screen, these clockwise: the signs flip.
    QPainterPath path;
    path.arcMoveTo(circle, -startAngle());
    path.arcTo(circle, -startAngle(), -(endAngle() - startAngle()));
    return path;
}
