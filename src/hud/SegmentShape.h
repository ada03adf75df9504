#pragma once

#include <QPainterPath>
#include <QRectF>

// The path of one ring segment: an arc of the ring's circle with a gap of 8 degrees on either side.
// Segment 0 begins just after 12 o'clock; the segments follow each other clockwise.
struct SegmentShape {
    int index = 0;
    int total = 10;

    // Start and end angles in degrees, 0 pointing right and 90 pointing down.
    double startAngle() const;
    double endAngle() const;
    QPainterPath path(const QRectF& rect) const;

    bool operator==(const SegmentShape&) const = default;
};
