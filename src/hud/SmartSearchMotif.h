#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// The hand-drawn magnifier of the smart motif: an open lens with a gap on the upper right, and a handle.
// Drawn in a square design box of the rectangle's smaller side, centred in it.
struct SmartSearchPanelMagnifierShape {
    QPainterPath path(const QRectF& rect) const;
};

// The four-point star that sits in the lens's gap.
struct SmartSearchPanelSparkleShape {
    QPainterPath path(const QRectF& rect) const;
};

// The smart motif at the ring's centre: the magnifier with its star, with a soft glow.
struct SmartSearchMotif {
    QColor color;
    double iconSize = 24.0;
    // Moves the motif so it looks centred: right and down are positive.
    QPointF visualCenterOffset;

    // Draws the motif centred on `center`.
    void paint(QPainter& painter, const QPointF& center) const;
};
