/*
 * Draws a shape off-screen, tints it, blurs it by scaling down and up, and paints the result at
 * the offset. The sharp drawing is left to the caller.
 */
#include "panel/widgets/SoftGlow.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace SoftGlow {

void paint(QPainter& painter, const QRectF& area, const QColor& color, double radius, const QPointF& offset,
           const std::function<void(QPainter&)>& shape)
{
    if (radius <= 0 || color.alpha() == 0)
        return;
    // Room for the blur to spread on each side: a radius of 3.5 gives 7.
    const double margin = std::ceil(radius * 2);
    const QRectF canvas = area.adjusted(-margin, -margin, margin, margin);
    QImage image(canvas.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter target(&image);
        target.setRenderHint(QPainter::Antialiasing);
        target.translate(-canvas.topLeft());
        shape(target);
        // SourceIn keeps the alpha of what was drawn and replaces its colour.
        target.setCompositionMode(QPainter::CompositionMode_SourceIn);
        target.fillRect(canvas, color);
    }
    // Shrinking and enlarging with smooth filtering spreads each pixel over about `radius` pixels.
    const double factor = std::max(1.0, radius / 1.5);
    // At radius 8 the factor is about 5.3, and a side of 116 shrinks to 21. The minimum of 1 keeps
    // the small image from being empty.
    const QSize small(std::max(1, int(image.width() / factor)), std::max(1, int(image.height() / factor)));
    const QImage blurred = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(canvas.topLeft() + offset, blurred);
}

} // namespace SoftGlow
