#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// One segment of the HUD's count ring: an empty track and, over it, the fill that grows with
// `fillAmount` (0 to 1). The segment just added is drawn wider, larger and with a stronger glow; `isNew`
// says how much of that look it has now: 1 while it is the new one, easing to 0 as the mark is cleared.
struct IndicatorSegmentView {
    int index = 0;
    int total = 10;
    double fillAmount = 0.0;
    double isNew = 0.0;
    QColor filledColor;
    QColor emptyColor;

    // The fill's line width and glow radius, and the scale of the whole segment.
    double fillLineWidth() const { return 6.0 + 2.0 * isNew; }
    double glowRadius() const { return 4.0 + 2.0 * isNew; }
    double scale() const { return (0.95 + 0.05 * fillAmount) * (1.25 + 0.05 * isNew); }
    double opacity() const { return 0.7 + 0.3 * fillAmount; }

    // Draws the segment into `frame`, the ring's square.
    void paint(QPainter& painter, const QRectF& frame) const;

    bool operator==(const IndicatorSegmentView&) const = default;
};
