#pragma once

// The animation curves of the HUD, with the timing and shape of the declarative UI animations the HUD
// was designed with: cubic ease curves and damped springs.
struct HudCurve {
    enum class Kind { easeInOut, easeOut, spring };

    Kind kind = Kind::easeInOut;
    // Ease curves: their duration. Springs: the response (the period of the undamped spring).
    double seconds = 0.35;
    // Springs only: the damping fraction (1 = critically damped).
    double damping = 1.0;

    static HudCurve easeInOut(double seconds) { return {Kind::easeInOut, seconds, 1.0}; }
    static HudCurve easeOut(double seconds) { return {Kind::easeOut, seconds, 1.0}; }
    static HudCurve spring(double response, double dampingFraction) { return {Kind::spring, response, dampingFraction}; }
    // The framework's default animation.
    static HudCurve standard() { return easeInOut(0.35); }

    // How long the animation runs; a spring runs until its swing is below 0.1 % of the distance.
    double duration() const;
    // The progress, 0 at the start and 1 at the end, after `elapsed` seconds; a spring may overshoot.
    double progress(double elapsed) const;

    bool operator==(const HudCurve&) const = default;
};
