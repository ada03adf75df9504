#pragma once

#include <QRectF>
#include <QString>

// A recognised piece of text and where it was found, in normalised image coordinates: x from 0 at the
// left edge to 1 at the right, y from 0 at the bottom to 1 at the top. The rectangle's y is its lower
// edge, so y + height is its upper edge.
struct RecognizedFragment {
    QString text;
    QRectF boundingBox;

    bool operator==(const RecognizedFragment&) const = default;
};
