/*
 * Runs the animations of the count ring and draws it. A new count goes through
 * handleCountChange(), which starts animations on the shared IndicatorRingStates; their changes
 * are reported through onChanged, and paint() builds the motif and segments afresh from the values
 * of that moment. count_ jumps to the new count at once while animatedCount follows, so the former
 * decides whether the ring is full and the latter how far the segments are filled. The ring holds
 * the states by reference, so they must outlive it.
 */
#include "hud/IndicatorRings.h"

#include "hud/HudShadow.h"
#include "platform/Scheduler.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr double stackSide = 76.0;
constexpr std::chrono::milliseconds popDuration{300};
} // namespace

IndicatorRingStates::IndicatorRingStates(QObject* parent)
    : QObject(parent)
{
    // onChanged is looked up at each notification, so the owner may set it after construction.
    const auto notify = [this] {
        if (onChanged)
            onChanged();
    };
    animatedCount.onChanged = notify;
    newness.onChanged = notify;
    pulse.onChanged = notify;
}

IndicatorRings::IndicatorRings(int count, int maxSegments, FeedbackMotif motif, QColor emptyColor,
                               QColor filledColor, IndicatorRingStates& states, QObject* parent)
    : QObject(parent)
    , count_(count)
    , maxSegments_(maxSegments)
    , motif_(motif)
    , emptyColor_(emptyColor)
    , filledColor_(filledColor)
    , states_(states)
{
    // First appearance: the count is taken over without animation.
    states_.animatedCount.set(count);
    if (count >= maxSegments) {
        // The states may come from an earlier ring; with the flag still set, setFullPulse(true)
        // would return without starting the pulse.
        states_.isFullPulse = false;
        setFullPulse(true);
    } else {
        states_.isFullPulse = false;
        states_.pulse.set(0.0);
    }
}

void IndicatorRings::setCount(int count)
{
    if (count == count_)
        return;
    count_ = count;
    handleCountChange(count);
}

void IndicatorRings::setLook(FeedbackMotif motif, QColor filledColor)
{
    motif_ = motif;
    filledColor_ = filledColor;
}

void IndicatorRings::handleCountChange(int newCount)
{
    // Compared with the target, not the drawn value: a drop from 5 to 4 while the drawn count is
    // still 3.2 is not taken for an addition. Going from 3 to 5 marks index 4 alone, though
    // segments 3 and 4 both fill.
    if (double(newCount) > states_.animatedCount.target()) {
        const int popped = newCount - 1;
        states_.poppedIndex = popped;
        states_.newSegment = popped;
        states_.newness.set(1.0);
        states_.animatedCount.animate(newCount, HudCurve::spring(0.4, 0.7));
        // The states outlive the ring, so the clearing is tied to them, not to the ring.
        QPointer<IndicatorRingStates> states(&states_);
        platform::scheduler().after(popDuration, [states, popped] {
            // A further addition within the 300 ms has put its own index here and brings its own
            // timer, so the older timer leaves it alone.
            if (!states || states->poppedIndex != popped)
                return;
            states->poppedIndex.reset();
            states->newness.animate(0.0, HudCurve::standard());
        });
    } else if (newCount != 0) {
        states_.animatedCount.animate(newCount, HudCurve::easeInOut(0.3));
    } else {
        states_.animatedCount.animate(0.0, HudCurve::spring(0.5, 0.75));
    }
    setFullPulse(newCount >= maxSegments_);
}

void IndicatorRings::setFullPulse(bool on)
{
    // With ten segments, going from 10 to 11 stays full, and the running pulse is not restarted.
    if (on == states_.isFullPulse)
        return;
    states_.isFullPulse = on;
    if (on)
        states_.pulse.animate(1.0, HudCurve::easeInOut(0.7), true);
    else
        states_.pulse.animate(0.0, HudCurve::easeOut(0.3));
}

QList<IndicatorSegmentView> IndicatorRings::segmentViews() const
{
    QList<IndicatorSegmentView> segments;
    const double drawnCount = states_.animatedCount.value();
    for (int index = 0; index < maxSegments_; ++index) {
        IndicatorSegmentView segment;
        segment.index = index;
        segment.total = maxSegments_;
        // A drawn count of 2.4 fills segments 0 and 1, gives segment 2 a fill of 0.4 and leaves
        // the rest empty.
        segment.fillAmount = std::clamp(drawnCount - index, 0.0, 1.0);
        segment.isNew = index == states_.newSegment ? states_.newness.value() : 0.0;
        segment.filledColor = filledColor_;
        segment.emptyColor = emptyColor_;
        segments.append(segment);
    }
    return segments;
}

CentralMotif IndicatorRings::centralMotif() const
{
    // The motif follows the first item alone: a drawn count of 0.5 gives it half, and 1 or more
    // gives it all.
    return {motif_, count_ >= maxSegments_, std::clamp(states_.animatedCount.value(), 0.0, 1.0), filledColor_,
            emptyColor_};
}

double IndicatorRings::scale() const
{
    const double emptying = count_ == 0 && states_.animatedCount.value() > 0.0 ? 0.95 : 1.0;
    return emptying * (1.0 + 0.04 * states_.pulse.value());
}

QColor IndicatorRings::glowColor() const
{
    // A fully transparent colour makes drawWithShadow() leave out the shadow, and with it the
    // extra run of the drawing.
    if (count_ < maxSegments_)
        return Qt::transparent;
    QColor color = filledColor_;
    color.setAlphaF(float(0.6 * states_.pulse.value()));
    return color;
}

double IndicatorRings::glowRadius() const
{
    return 12.0 * states_.pulse.value();
}

void IndicatorRings::paint(QPainter& painter, const QRectF& frame) const
{
    const QPointF center = frame.center();
    const QRectF stack(center.x() - stackSide / 2, center.y() - stackSide / 2, stackSide, stackSide);
    HudShadow::drawWithShadow(painter, frame, glowColor(), glowRadius(), QPointF(), [&](QPainter& target) {
        target.save();
        target.translate(center);
        target.scale(scale(), scale());
        target.translate(-center);
        centralMotif().paint(target, center);
        for (const IndicatorSegmentView& segment : segmentViews())
            segment.paint(target, stack);
        target.restore();
    });
}
