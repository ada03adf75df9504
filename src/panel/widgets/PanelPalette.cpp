/*
 * Supplies the panels' fixed colours. Each accessor builds its colour on the first call and keeps
 * it in a local static, so callers need not mind the order of static initialisation, and the
 * returned reference stays good until the program exits.
 */
#include "panel/widgets/PanelPalette.h"

namespace PanelPalette {

namespace {
// Components run from 0 to 1, and a colour is opaque unless an alpha is given.
QColor rgb(double red, double green, double blue, double alpha = 1.0)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}
} // namespace

const QColor& queueTop()
{
    static const QColor colour = rgb(0.02, 0.69, 0.67);
    return colour;
}

const QColor& queueBottom()
{
    static const QColor colour = rgb(0.23, 0.27, 0.47);
    return colour;
}

const QColor& queueAccent()
{
    static const QColor colour = rgb(0.07, 1.0, 0.75);
    return colour;
}

const QColor& smartTop()
{
    // About (192, 106, 199) on the 0 to 255 scale.
    static const QColor colour = rgb(0.753, 0.416, 0.78);
    return colour;
}

const QColor& smartBottom()
{
    static const QColor colour = rgb(0.259, 0.22, 0.576);
    return colour;
}

const QColor& smartAccent()
{
    static const QColor colour = rgb(1.0, 0.216, 0.78);
    return colour;
}

const QColor& white()
{
    static const QColor colour = rgb(1, 1, 1);
    return colour;
}

const QColor& softWhite()
{
    static const QColor colour = rgb(1, 1, 1, 0.72);
    return colour;
}

const QColor& controlFill()
{
    static const QColor colour = rgb(1, 1, 1, 0.15);
    return colour;
}

const QColor& selectedFill()
{
    // Very near controlFill: an alpha of about 41 in 255 against 38.
    static const QColor colour = rgb(1, 1, 1, 0.16);
    return colour;
}

const QColor& border()
{
    static const QColor colour = rgb(1, 1, 1, 0.22);
    return colour;
}

} // namespace PanelPalette
