#include "common/ProgramMark.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Placement = ProgramMark::Placement;

TEST(ProgramMarkTest, TheDrawingSitsAtAWholeMultipleOfItsGridCentredInTheSquare)
{
    struct Case {
        int side;
        Placement placement;
    };
    const Case cases[] = {
        {16, {16, QRect(0, 0, 16, 16)}},
        {22, {22, QRect(0, 0, 22, 22)}},
        {24, {22, QRect(1, 1, 22, 22)}},
        {23, {22, QRect(0, 0, 22, 22)}},
        {32, {16, QRect(0, 0, 32, 32)}},
        {44, {22, QRect(0, 0, 44, 44)}},
        {48, {16, QRect(0, 0, 48, 48)}},
        {36, {16, QRect(2, 2, 32, 32)}},
        {12, {16, QRect(0, 0, 12, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(ProgramMark::placement(c.side), c.placement);
    }
    // The panel's outline is drawn on the 16-pixel grid only.
    EXPECT_EQ(ProgramMark::placement(18, ProgramMark::Look::outline), Placement(16, QRect(1, 1, 16, 16)));
    EXPECT_EQ(ProgramMark::placement(44, ProgramMark::Look::outline), Placement(16, QRect(6, 6, 32, 32)));
}

// A line through the middle of the mark crosses the straight sides of both squares: drawn on whole pixels
// they are either covered or not, while a drawing scaled by a fraction leaves half-covered pixels there.
TEST(ProgramMarkTest, TheSidesOfTheSquaresFallOnWholePixelsAtEverySizeTheyAreShownAt)
{
    using Look = ProgramMark::Look;
    const std::pair<int, Look> shown[] = {{16, Look::colour}, {22, Look::colour}, {24, Look::colour},
                                          {32, Look::colour}, {44, Look::colour}, {48, Look::colour},
                                          {64, Look::colour}, {18, Look::outline}, {36, Look::outline}};
    for (const auto& [side, look] : shown) {
        SCOPED_TRACE(testing::Message() << side << (look == Look::outline ? " outline" : " colour"));
        const QImage mark = ProgramMark::image(side, look);
        ASSERT_EQ(mark.size(), QSize(side, side));
        int covered = 0;
        for (int i = 0; i < side; ++i) {
            for (const QPoint point : {QPoint(i, side / 2), QPoint(side / 2, i)}) {
                const int alpha = qAlpha(mark.pixel(point));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << "alpha " << alpha << " at " << point.x() << "," << point.y();
                covered += alpha == 255;
            }
        }
        EXPECT_GE(covered, 4);
    }
}

TEST(ProgramMarkTest, TheMarkHasItsDarkRimItsWhiteSquareAndItsTealSquare)
{
    const QImage mark = ProgramMark::image(22);
    std::set<QRgb> colours;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (qAlpha(mark.pixel(x, y)) == 255)
                colours.insert(mark.pixel(x, y));
    EXPECT_TRUE(colours.count(qRgb(0x1c, 0x23, 0x40)));
    EXPECT_TRUE(colours.count(qRgb(0xff, 0xff, 0xff)));
    EXPECT_TRUE(colours.count(qRgb(0x14, 0xc9, 0xb5)));
}

TEST(ProgramMarkTest, AnEmptySquareHasNoImage)
{
    EXPECT_TRUE(ProgramMark::image(0).isNull());
}

} // namespace
