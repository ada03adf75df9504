/*
 * Maps elapsed seconds to progress along a Bézier ease or a damped spring. progress() relies on
 * duration() for its end, so both limit the damping to the same range.
 */
#include "hud/HudCurve.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QEasingCurve bezier(double x1, double x2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, 0.0), QPointF(x2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

double angularFrequency(double response)
{
    return 2.0 * std::numbers::pi / response;
}

} // namespace

double HudCurve::duration() const
{
    if (kind != Kind::spring)
        return seconds;
    // The lower limit keeps the divisor above zero. The envelope exp(-decay * t) reaches 1/1000 at
    // ln(1000) / decay: response 0.5 with damping 1 gives 6.908 / 12.566, about 0.55 s.
    const double decay = std::clamp(damping, 0.01, 1.0) * angularFrequency(seconds);
    return std::log(1000.0) / decay;
}

double HudCurve::progress(double elapsed) const
{
    const double total = duration();
    // Tested first, so a zero duration answers 1 at time 0 and never reaches the divisions below.
    if (elapsed >= total)
        return 1.0;
    if (elapsed <= 0.0)
        return 0.0;
    switch (kind) {
    case Kind::easeInOut: {
        static const QEasingCurve curve = bezier(0.42, 0.58);
        return curve.valueForProgress(elapsed / total);
    }
    case Kind::easeOut: {
        static const QEasingCurve curve = bezier(0.0, 0.58);
        return curve.valueForProgress(elapsed / total);
    }
    case Kind::spring: {
        const double omega = angularFrequency(seconds);
        const double zeta = std::clamp(damping, 0.01, 1.0);
        const double envelope = std::exp(-zeta * omega * elapsed);
        // Critical damping needs its own formula: the damped frequency would be 0 here, and the
        // general one divides by it.
        if (zeta >= 1.0)
            return 1.0 - envelope * (1.0 + omega * elapsed);
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        return 1.0
            - envelope * (std::cos(damped * elapsed) + zeta * omega / damped * std::sin(damped * elapsed));
    }
    }
    return 1.0;
}
