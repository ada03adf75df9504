#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;

// Drop shadows and glows for the HUD's drawings: the drawing's own shape, tinted and blurred.
class HudShadow {
public:
    HudShadow() = delete;

    // Draws `paint` with a shadow behind it. `area` bounds what `paint` draws (painter coordinates);
    // the blur radius is the radius of the declarative UI's shadow, a Gaussian of deviation radius / 2.
    // The shadow's alpha is the drawing's alpha times the colour's alpha.
    static void drawWithShadow(QPainter& painter, const QRectF& area, const QColor& color, double blurRadius,
                               const QPointF& offset, const std::function<void(QPainter&)>& paint);

    // The shadow alone, rendered at `scale` device pixels per unit, for drawings that keep their shadow.
    struct Image {
        QImage image;
        // Where the image's top-left corner goes, before the shadow's offset.
        QPointF origin;
    };
    static Image render(const QRectF& area, const QColor& color, double blurRadius, qreal scale,
                        const std::function<void(QPainter&)>& paint);
    // The device pixels per unit of the painter's current transformation.
    static qreal deviceScale(const QPainter& painter);
};
