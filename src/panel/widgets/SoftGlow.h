#pragma once

#include <QColor>
#include <QRectF>
#include <functional>

class QPainter;

// A soft glow or shadow of a drawing: the drawing's shape in one colour, blurred by about `radius`,
// offset, and painted before the drawing itself. Used by the panel's small decorative views.
namespace SoftGlow {

void paint(QPainter& painter, const QRectF& area, const QColor& color, double radius, const QPointF& offset,
           const std::function<void(QPainter&)>& shape);

} // namespace SoftGlow
