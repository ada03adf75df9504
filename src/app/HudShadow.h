#pragma once

#include <QColor>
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
};
