#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// How much of an image's ink a reading accounts for: the share of the ink pixels (platform::InkPixels) that
// lie outside every line the reading found. A page whose lines were all read leaves almost none; a reading
// that lost lines of a page (as bold faces at small sizes make the engine do, with a confident rest) leaves
// their ink. A box much taller than the reading's typical line is two lines read as one (the engine reads
// the pair as one garbled line and loses the other), and takes in no ink.
class OCRInkCoverage {
public:
    OCRInkCoverage() = delete;

    // Rows and columns around a line's box that still count as the line's (the soft edges of glyphs).
    static constexpr int margin = 2;
    // A box taller than this many times the median box is not one line.
    static constexpr double tallestLine = 1.5;

    // 0 to 1; 0 for an image without ink.
    static float uncoveredInkShare(const QImage& image, const QList<QRect>& lineBoxes);
};
