/*
 * Checks the geometry that places the panel: choosing an anchor point, turning it into an origin,
 * clamping that origin to the visible frame and keeping the top edge when the size changes. The
 * inputs are plain points and rectangles with y growing downwards, so no real screen is needed.
 */
#include "panel/window/PanelPlacement.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
const QRect screen(0, 0, 1280, 800);
const QRect secondScreen(1280, 0, 1024, 768);
const QRect visible(0, 24, 1280, 776); // below a 24-pixel top bar
} // namespace

TEST(PanelPlacement, TheAnchorIsUsableOnlyOnAScreen)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<QPointF> given;
        QPoint mouse;
        std::optional<QPoint> expected;
    };
    // The mouse replaces an unusable anchor only if it lies on a screen itself: (5000, 10) is on
    // neither screen, but (1400, 100) is on the second.
    const Case cases[] = {
        {QPointF(300, 200), QPoint(5, 5), QPoint(300, 200)},
        {QPointF(0, 0), QPoint(50, 60), QPoint(50, 60)},       // (0, 0): the mouse instead
        {QPointF(nan, 10), QPoint(50, 60), QPoint(50, 60)},
        {QPointF(inf, 10), QPoint(-5, -5), std::nullopt},      // the mouse is off-screen too: centre
        {QPointF(5000, 10), QPoint(1400, 100), QPoint(1400, 100)},
        {std::nullopt, QPoint(50, 60), std::nullopt},           // no anchor: centre
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPlacement::chooseAnchor(c.given, c.mouse, {screen, secondScreen}), c.expected);
    EXPECT_EQ(PanelPlacement::screenContaining(QPoint(1300, 10), {screen, secondScreen}), 1);
    EXPECT_EQ(PanelPlacement::screenContaining(std::nullopt, {screen}), std::nullopt);
}

TEST(PanelPlacement, AtTheAnchorAndCentredAndAlwaysInsideTheVisibleFrame)
{
    const QSize panel(230, 187);
    struct Case {
        int line;
        QPoint origin;
        QPoint expected;
    };
    // The anchor offset is 4 right and 8 down. (1270, 790) becomes (1274, 798) and is pulled back
    // to 1280 - 230 = 1050 and 800 - 187 = 613.
    const Case cases[] = {
        {__LINE__, PanelPlacement::originAtAnchor(QPoint(300, 200)), QPoint(304, 208)},
        {__LINE__, PanelPlacement::originAtAnchor(QPoint(1270, 790)), QPoint(1050, 613)}, // bottom right corner
        {__LINE__, PanelPlacement::originAtAnchor(QPoint(2, 2)), QPoint(6, 24)},          // under the top bar
        {__LINE__, PanelPlacement::centredOrigin(visible, panel), QPoint(525, 218)},      // 100 above the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PanelPlacement::clamped(c.origin, panel, visible), c.expected);
    }
}

TEST(PanelPlacement, ResizingKeepsTheTopEdgeUnlessTheScreenForcesAMove)
{
    EXPECT_EQ(PanelPlacement::resizedOrigin(QRect(100, 300, 230, 91), QSize(230, 347), visible), QPoint(100, 300));
    // From y = 600 a height of 347 would end at 947, below the frame's end at 800, so the top
    // moves up to 800 - 347 = 453.
    EXPECT_EQ(PanelPlacement::resizedOrigin(QRect(100, 600, 230, 91), QSize(230, 347), visible), QPoint(100, 453));
    EXPECT_EQ(PanelPlacement::resizedOrigin(QRect(1100, 300, 230, 187), QSize(430, 308), visible), QPoint(850, 300));
}
