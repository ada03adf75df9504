/*
 * Moves a number between two endpoints by turning the linear progress of a Qt animation back into
 * seconds and asking the curve where that puts it. animate() fixes the endpoints and timing, then
 * step() recomputes the value on each tick. set() and finish() stop the animation and make both
 * endpoints equal. onChanged runs after the new value is stored, so a listener reads the current
 * one.
 */
#include "hud/AnimatedValue.h"

#include <cmath>

AnimatedValue::AnimatedValue(double initial, QObject* parent)
    : QObject(parent)
    , value_(initial)
    , from_(initial)
    , to_(initial)
{
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // The animation itself runs linearly from 0 to 1 over its duration; the curve is applied in step().
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
        step(progress.toDouble() * animation_.duration() / 1000.0);
    });
}

void AnimatedValue::set(double value)
{
    animation_.stop();
    from_ = to_ = value;
    if (value_ == value)
        return;
    value_ = value;
    if (onChanged)
        onChanged();
}

void AnimatedValue::animate(double to, const HudCurve& curve, bool repeatReversing)
{
    animation_.stop();
    from_ = value_;
    to_ = to;
    curve_ = curve;
    repeatReversing_ = repeatReversing;
    const int span = int(std::lround(curve.duration() * 1000.0));
    // A span under half a millisecond rounds to 0 and is taken as a jump.
    if (span <= 0 || (from_ == to_ && !repeatReversing)) {
        set(to);
        return;
    }
    animation_.setDuration(repeatReversing ? 2 * span : span);
    animation_.setLoopCount(repeatReversing ? -1 : 1);
    animation_.start();
}

void AnimatedValue::finish()
{
    // A paused animation still counts as animating, so it is finished too.
    if (!isAnimating())
        return;
    animation_.stop();
    const double end = repeatReversing_ ? from_ : to_;
    from_ = to_ = end;
    value_ = end;
    if (onChanged)
        onChanged();
}

void AnimatedValue::setPaused(bool paused)
{
    if (paused && animation_.state() == QAbstractAnimation::Running)
        animation_.pause();
    else if (!paused && animation_.state() == QAbstractAnimation::Paused)
        animation_.resume();
}

void AnimatedValue::step(double elapsedSeconds)
{
    double local = elapsedSeconds;
    if (repeatReversing_) {
        // One loop is there and back: the second half runs the curve backwards.
        const double half = curve_.duration();
        // With a 0.35 s curve, 0.5 s into the loop reads the curve at 0.7 - 0.5 = 0.2 s.
        local = elapsedSeconds <= half ? elapsedSeconds : 2.0 * half - elapsedSeconds;
    }
    value_ = from_ + (to_ - from_) * curve_.progress(local);
    if (onChanged)
        onChanged();
}
