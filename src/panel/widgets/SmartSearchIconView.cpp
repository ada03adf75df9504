#include "panel/widgets/SmartSearchIconView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/SoftGlow.h"

#include <QPainter>
#include <algorithm>

// The icon is defined with the origin at the bottom left and y growing upwards; up() turns such a point
// into the view's coordinates once.
namespace {
QPointF up(const QRectF& bounds, double x, double yUp)
{
    return QPointF(x, bounds.bottom() - (yUp - bounds.top()));
}
} // namespace

SmartSearchIconView::SmartSearchIconView(QWidget* parent)
    : QWidget(parent)
    , accentColor(PanelPalette::smartAccent())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double SmartSearchIconView::magnifierLineWidth() const
{
    return std::max(0.075 * std::min(width(), height()), 1.1);
}

QPainterPath SmartSearchIconView::magnifierPath() const
{
    const QRectF bounds = rect();
    const double s = std::min(bounds.width(), bounds.height());
    const double radius = 0.28 * s;
    const QPointF centre = up(bounds, bounds.left() + 0.38 * s, bounds.top() + 0.49 * s);
    QPainterPath path;
    const QRectF lens(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // From 100 to 350 degrees counter-clockwise: the gap is at the upper right.
    path.arcMoveTo(lens, 100);
    path.arcTo(lens, 100, 250);
    const QPointF handleStart = centre + QPointF(0.7 * radius, 0.7 * radius);
    path.moveTo(handleStart);
    path.lineTo(handleStart + QPointF(0.24 * s, 0.24 * s));
    return path;
}

QPainterPath SmartSearchIconView::sparklePath() const
{
    const QRectF bounds = rect();
    const double x = bounds.right() - 8;
    const double y = bounds.top() + 5.8; // 5.8 below the top edge
    const double a = 0.15 * bounds.width();
    const double b = 0.21 * bounds.height();
    // y grows downwards here, so the defining curves are mirrored vertically.
    const auto at = [&](double dx, double dy) { return QPointF(x + dx * a, y - dy * b); };
    QPainterPath path;
    path.moveTo(at(0, 1));
    path.cubicTo(at(0.1, 0.44), at(0.45, 0.1), at(1, 0));
    path.cubicTo(at(0.45, -0.1), at(0.1, -0.44), at(0, -1));
    path.cubicTo(at(-0.1, -0.44), at(-0.45, -0.1), at(-1, 0));
    path.cubicTo(at(-0.45, 0.1), at(-0.1, 0.44), at(0, 1));
    path.closeSubpath();
    return path;
}

void SmartSearchIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgbF(1, 1, 1, 0.96f);
    const QPen pen(ink, magnifierLineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPainterPath magnifier = magnifierPath();
    const QPainterPath sparkle = sparklePath();
    const auto draw = [&](QPainter& target) {
        target.strokePath(magnifier, pen);
        target.fillPath(sparkle, ink);
    };
    QColor glow = accentColor;
    glow.setAlphaF(0.55f);
    SoftGlow::paint(painter, rect(), glow, 3.5, QPointF(), draw);
    draw(painter);
}
