/*
 * Makes a shadow by running a drawing callback into a transparent layer, recolouring what it
 * covered and blurring the result. drawWithShadow() draws that image shifted by the offset and
 * then runs the callback again on the real painter, so the callback must draw the same thing both
 * times and use the painter it is handed. render() also serves callers that keep the image and
 * draw it themselves.
 */
#include "hud/HudShadow.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One horizontal box-blur pass over premultiplied ARGB rows (a running sum per channel), written
// transposed so that the next pass blurs the other direction.
QImage boxBlurTransposed(const QImage& source, int radius)
{
    const int width = source.width();
    const int height = source.height();
    QImage target(height, width, QImage::Format_ARGB32_Premultiplied);
    const int window = 2 * radius + 1;
    // Clear padding of `radius` pixels on both sides lets the window run past the edges without
    // bounds checks.
    std::vector<quint32> row(size_t(width + 2 * radius));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(y));
        std::fill(row.begin(), row.end(), 0u);
        std::copy(line, line + width, row.begin() + radius);
        int sum[4] = {0, 0, 0, 0};
        // The sum starts one pixel short of a full window, as the loop below adds the incoming
        // pixel first. With radius 2 the window is 5, and x = 0 averages two padding pixels and
        // source pixels 0 to 2.
        for (int i = 0; i < window - 1; ++i)
            for (int c = 0; c < 4; ++c)
                sum[c] += (row[size_t(i)] >> (8 * c)) & 0xff;
        for (int x = 0; x < width; ++x) {
            const quint32 incoming = row[size_t(x + window - 1)];
            for (int c = 0; c < 4; ++c)
                sum[c] += (incoming >> (8 * c)) & 0xff;
            quint32 pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= quint32(sum[c] / window) << (8 * c);
            reinterpret_cast<quint32*>(target.scanLine(x))[y] = pixel;
            const quint32 outgoing = row[size_t(x)];
            for (int c = 0; c < 4; ++c)
                sum[c] -= (outgoing >> (8 * c)) & 0xff;
        }
    }
    return target;
}

// Three box blurs in each direction come close to a Gaussian of the given deviation.
QImage gaussianBlur(QImage image, double deviation)
{
    if (deviation < 0.5)
        return image;
    // Three boxes of width w together have a variance of (w * w - 1) / 4; solving that for the
    // radius gives this formula. A deviation of 6 gives 5.52, rounded to 6.
    const int radius = std::max(1, int(std::lround((std::sqrt(4.0 * deviation * deviation + 1.0) - 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        image = boxBlurTransposed(image, radius);
        image = boxBlurTransposed(image, radius);
    }
    return image;
}

} // namespace

qreal HudShadow::deviceScale(const QPainter& painter)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The root of the determinant is the mean scale, which a rotation leaves at 1. A painter
    // scaled by 2 on a device of ratio 2 gives 4.
    return ratio * std::sqrt(std::abs(painter.worldTransform().determinant()));
}

HudShadow::Image HudShadow::render(const QRectF& area, const QColor& color, double blurRadius, qreal scale,
                                   const std::function<void(QPainter&)>& paint)
{
    const double deviation = blurRadius / 2.0;
    // Room for the blur to fade out: a blur radius of 12 has deviation 6 and gets a margin of 19
    // units.
    const double margin = std::ceil(3.0 * deviation) + 1.0;
    const QRectF bounds = area.adjusted(-margin, -margin, margin, margin);
    QImage layer(QSize(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return {};
    layer.fill(Qt::transparent);
    {
        QPainter content(&layer);
        content.setRenderHint(QPainter::Antialiasing);
        content.scale(scale, scale);
        content.translate(-bounds.topLeft());
        paint(content);
        // SourceIn keeps the layer's coverage and replaces its colours: a half-covered pixel under
        // a colour of alpha 0.4 ends at 0.2.
        content.setCompositionMode(QPainter::CompositionMode_SourceIn);
        content.resetTransform();
        content.fillRect(layer.rect(), color);
    }
    QImage shadow = gaussianBlur(layer, deviation * scale);
    shadow.setDevicePixelRatio(scale);
    return {shadow, bounds.topLeft()};
}

void HudShadow::drawWithShadow(QPainter& painter, const QRectF& area, const QColor& color, double blurRadius,
                               const QPointF& offset, const std::function<void(QPainter&)>& paint)
{
    if (color.alpha() > 0) {
        const Image shadow = render(area, color, blurRadius, deviceScale(painter), paint);
        if (!shadow.image.isNull())
            painter.drawImage(shadow.origin + offset, shadow.image);
    }
    paint(painter);
}
