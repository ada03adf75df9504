#pragma once

#include "hud/HudCurve.h"

#include <QObject>
#include <QVariantAnimation>
#include <functional>

// A number that moves to a new value along a HudCurve, as a view state that changes "inside an
// animation". value() is what is drawn now; target() where it is heading.
class AnimatedValue : public QObject {
    Q_OBJECT

public:
    explicit AnimatedValue(double initial = 0.0, QObject* parent = nullptr);

    double value() const { return value_; }
    double target() const { return to_; }
    bool isAnimating() const { return animation_.state() != QAbstractAnimation::Stopped; }

    // Takes the value at once, ending a running animation.
    void set(double value);
    // Moves from the value drawn now to `to`. With `repeatReversing` it then swings back and forth
    // between the two for ever, one curve each way.
    void animate(double to, const HudCurve& curve, bool repeatReversing = false);
    // Jumps to where a running animation ends (the target; a repeating one stops at its start).
    void finish();
    // Holds a running animation where it is, and lets it go on.
    void setPaused(bool paused);

    std::function<void()> onChanged;

private:
    void step(double elapsedSeconds);

    QVariantAnimation animation_;
    double value_;
    double from_;
    double to_;
    HudCurve curve_;
    bool repeatReversing_ = false;
};
