#pragma once

#include "snip/RecognizedFragment.h"

#include <QList>
#include <QRectF>
#include <QString>

// A rebuilt text line: fragments left to right, the union of their boxes, the median skew-corrected
// vertical centre of the fragments (the line's height in reading order), and their joined text.
struct OCRLine {
    QList<RecognizedFragment> fragments;
    QRectF bounds;
    double baselineY = 0;
    QString text;

    bool operator==(const OCRLine&) const = default;
};
