#pragma once

#include "hud/FeedbackMotif.h"

#include <QColor>
#include <QPointF>

class QPainter;

// The motif at the ring's centre: two overlapping squares (queue) or the magnifier (smart). It takes the
// filled colour once the ring is full and shrinks and fades while the ring is empty.
struct CentralMotif {
    FeedbackMotif motif = FeedbackMotif::queue;
    bool isFull = false;
    // How active the motif is, 0 (scale 0.8, opacity 0.4) to 1 (scale 1, opacity 1). It follows the
    // ring's drawn count, so it eases in and out with the count's own animation.
    double activity = 0.0;
    QColor filledColor;
    QColor mutedColor;

    double scale() const { return 0.8 + 0.2 * activity; }
    double opacity() const { return 0.4 + 0.6 * activity; }

    void paint(QPainter& painter, const QPointF& center) const;
};
