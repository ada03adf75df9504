/*
 * Samples HudCurve at times in seconds and checks the progress it returns, for the ease curves and
 * for underdamped springs. The exact comparisons at the end matter because an animation must
 * finish on its target.
 */
#include "hud/HudCurve.h"

#include <gtest/gtest.h>

namespace {

TEST(HudCurveTest, EaseCurvesKeepTheirDurationAndShape)
{
    const HudCurve inOut = HudCurve::easeInOut(0.3);
    EXPECT_DOUBLE_EQ(inOut.duration(), 0.3);
    EXPECT_NEAR(inOut.progress(0.15), 0.5, 1e-3) << "symmetric about its middle";
    EXPECT_LT(inOut.progress(0.03), 0.05) << "slow start";
    EXPECT_GT(inOut.progress(0.27), 0.95) << "slow end";

    const HudCurve out = HudCurve::easeOut(0.3);
    EXPECT_GT(out.progress(0.15), 0.6) << "fast start";
    for (const HudCurve& curve : {inOut, out}) {
        EXPECT_EQ(curve.progress(0.0), 0.0);
        EXPECT_EQ(curve.progress(curve.duration()), 1.0);
    }
}

TEST(HudCurveTest, SpringsOvershootThenSettle)
{
    struct Case {
        double response;
        double damping;
        double settles; // seconds until the swing is below 0.1 %
    };
    for (const Case& c : {Case{0.4, 0.7, 0.628}, Case{0.5, 0.75, 0.733}}) {
        const HudCurve spring = HudCurve::spring(c.response, c.damping);
        // The swing decays as exp(-damping * 2π / response * t). For 0.4 and 0.7 it reaches 0.001
        // at 6.908 * 0.4 / (0.7 * 6.283) = 0.628 s.
        EXPECT_NEAR(spring.duration(), c.settles, 0.001);
        double peak = 0.0;
        for (double t = 0.0; t < spring.duration(); t += 0.005)
            peak = std::max(peak, spring.progress(t));
        EXPECT_GT(peak, 1.0) << "an underdamped spring overshoots";
        // Theory puts the overshoot at about 4.6 % for damping 0.7 and 2.8 % for 0.75.
        EXPECT_LT(peak, 1.1);
        EXPECT_NEAR(spring.progress(spring.duration() - 0.001), 1.0, 0.002);
        EXPECT_EQ(spring.progress(spring.duration()), 1.0);
    }
}

} // namespace
