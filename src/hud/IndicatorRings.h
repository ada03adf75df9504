#pragma once

#include "hud/AnimatedValue.h"
#include "hud/CentralMotif.h"
#include "hud/FeedbackMotif.h"
#include "hud/IndicatorSegmentView.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QPainter;

// The ring's animation states. They belong to the HUD's root view, so they outlive the ring while a
// message is shown; the ring works on them as bindings.
class IndicatorRingStates : public QObject {
public:
    explicit IndicatorRingStates(QObject* parent = nullptr);

    // The count in the course of its animation.
    AnimatedValue animatedCount{0.0, this};
    // The segment that has just been added.
    std::optional<int> poppedIndex;
    // The segment drawn with the "new" look, and how much of it (eases out after poppedIndex clears).
    int newSegment = -1;
    AnimatedValue newness{0.0, this};
    // The ring is full and pulses; `pulse` is the drawn phase, 0 to 1.
    bool isFullPulse = false;
    AnimatedValue pulse{0.0, this};

    // Called at every change of a drawn value.
    std::function<void()> onChanged;
};

// The count ring: ten segments around the central motif, filled up to the count, with a spring for each
// new item and a pulse while the ring is full. Made when the ring appears, dropped when it leaves.
class IndicatorRings : public QObject {
public:
    IndicatorRings(int count, int maxSegments, FeedbackMotif motif, QColor emptyColor, QColor filledColor,
                   IndicatorRingStates& states, QObject* parent = nullptr);

    int count() const { return count_; }
    int maxSegments() const { return maxSegments_; }
    // A new count (runs the count-change animation); a new look.
    void setCount(int count);
    void setLook(FeedbackMotif motif, QColor filledColor);

    QList<IndicatorSegmentView> segmentViews() const;
    CentralMotif centralMotif() const;
    // The scale of the whole ring: smaller while it empties, larger at the pulse's peak.
    double scale() const;
    QColor glowColor() const;
    double glowRadius() const;

    // Draws the ring centred in `frame`.
    void paint(QPainter& painter, const QRectF& frame) const;

private:
    void handleCountChange(int newCount);
    void setFullPulse(bool on);

    int count_;
    int maxSegments_;
    FeedbackMotif motif_;
    QColor emptyColor_;
    QColor filledColor_;
    IndicatorRingStates& states_;
};
