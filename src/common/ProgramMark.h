#pragma once

#include <QImage>
#include <QRect>

// The program's mark, two overlapping squares, from its SVG drawings. Each drawing is made on a pixel grid
// and is drawn only at whole multiples of it, centred in the square asked for, so its edges fall on pixel
// edges at every size: as crisp in a 16 px tray as in a 48 px one or at twice the density.
class ProgramMark {
public:
    enum class Look {
        // A white and a teal square with dark rims, for any background (the tray); on 16 and 22 px grids.
        colour,
        // Two white square outlines, for the paste panel's dark header; on a 16 px grid.
        outline,
    };

    struct Placement {
        // The grid of the drawing used.
        int grid = 16;
        // Where that drawing goes in the square.
        QRect rect;

        bool operator==(const Placement&) const = default;
    };

    // The drawing and its place in a square of `side` device pixels: the largest whole multiple of a grid
    // that fits, centred; below 16 pixels the 16-pixel drawing fills the square.
    static Placement placement(int side, Look look = Look::colour);
    // The mark on a transparent square of `side` device pixels; a null image for a side below 1.
    static QImage image(int side, Look look = Look::colour);
};
