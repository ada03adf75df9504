/*
 * Changes a FeedbackViewState and reads back what the QueueFeedbackView built on it would draw:
 * segment fills, ring scale, motif opacity, message lines and card. Values are compared in
 * mid-animation or after the tests have finished the animations by hand; the timed "new" look ends
 * only when the fake clock moves. The shape tests check geometry without a view, and the last test
 * writes pictures, checking only that they could be saved.
 */
#include "hud/QueueFeedbackView.h"

#include "hud/FeedbackViewState.h"
#include "hud/SegmentShape.h"
#include "hud/SmartSearchMotif.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEnvironment;

namespace {

QList<double> fills(const IndicatorRings& rings)
{
    QList<double> result;
    for (const IndicatorSegmentView& segment : rings.segmentViews())
        result.append(segment.fillAmount);
    return result;
}

// The expected fills for a count: 0 gives ten empty segments, and a count above 10 would give ten
// full ones, as the ring has no more.
QList<double> filledUpTo(int count)
{
    QList<double> result;
    for (int i = 0; i < 10; ++i)
        result.append(i < count ? 1.0 : 0.0);
    return result;
}

// Anything above 0 counts, so a segment whose "new" look is still fading in or out is included.
int newSegments(const IndicatorRings& rings)
{
    int count = 0;
    for (const IndicatorSegmentView& segment : rings.segmentViews())
        count += segment.isNew > 0.0 ? 1 : 0;
    return count;
}

class QueueFeedbackViewTest : public ::testing::Test {
protected:
    // The view is never shown, so no layout gives it a size; the card rectangle checked below
    // depends on this one.
    QueueFeedbackViewTest() { view.resize(176, 176); }

    // Lets every running animation reach its end.
    void finishAnimations()
    {
        // The pulse is deliberately not finished here, because a test checks that it is still
        // running afterwards.
        view.ringStates().animatedCount.finish();
        view.ringStates().newness.finish();
    }

    FakeEnvironment environment;
    // Declared before the view, which is constructed from it, and so also destroyed after it.
    FeedbackViewState state{0, std::nullopt, FeedbackStyle::queue, std::nullopt, nullptr};
    QueueFeedbackView view{state};
};

TEST_F(QueueFeedbackViewTest, RingShowsTenSegmentsFilledToTheCount)
{
    IndicatorRings* rings = view.rings();
    ASSERT_TRUE(rings);
    EXPECT_EQ(rings->segmentViews().size(), 10);
    EXPECT_EQ(fills(*rings), filledUpTo(0));
    EXPECT_EQ(rings->centralMotif().opacity(), 0.4);
    EXPECT_EQ(rings->centralMotif().scale(), 0.8);

    // 0 -> 1: segment 0 springs in with the "new" look for 0.3 s.
    state.setCount(1);
    EXPECT_TRUE(view.ringStates().animatedCount.isAnimating());
    finishAnimations();
    EXPECT_EQ(fills(*rings), filledUpTo(1));
    // The index is the new count less one: 1 gives 0, the first segment. Going to 11 gives 10,
    // which is none of the segments 0 to 9.
    EXPECT_EQ(view.ringStates().poppedIndex, 0);
    EXPECT_EQ(rings->segmentViews()[0].fillLineWidth(), 8.0);
    EXPECT_EQ(rings->segmentViews()[0].glowRadius(), 6.0);
    EXPECT_EQ(rings->centralMotif().opacity(), 1.0);
    environment.fakes.time->advance(300ms);
    // The clock step ends the "new" state, which starts the way back to the normal look; that has
    // to be finished as well before the widths are read.
    finishAnimations();
    EXPECT_FALSE(view.ringStates().poppedIndex);
    EXPECT_EQ(rings->segmentViews()[0].fillLineWidth(), 6.0);
    EXPECT_EQ(rings->segmentViews()[0].glowRadius(), 4.0);

    // 9 -> 10: full, pulsing, the motif takes the filled colour.
    state.setCount(9);
    finishAnimations();
    EXPECT_FALSE(view.ringStates().isFullPulse);
    state.setCount(10);
    finishAnimations();
    EXPECT_EQ(fills(*rings), filledUpTo(10));
    EXPECT_TRUE(view.ringStates().isFullPulse);
    EXPECT_TRUE(view.ringStates().pulse.isAnimating());
    EXPECT_TRUE(rings->centralMotif().isFull);

    // 10 -> 11: no segment grows, the popped index matches none, the pulse goes on.
    environment.fakes.time->advance(300ms);
    finishAnimations();
    state.setCount(11);
    finishAnimations();
    EXPECT_EQ(view.ringStates().poppedIndex, 10);
    EXPECT_EQ(newSegments(*rings), 0);
    EXPECT_EQ(fills(*rings), filledUpTo(10));
    EXPECT_TRUE(view.ringStates().isFullPulse);
    environment.fakes.time->advance(300ms);
}

TEST_F(QueueFeedbackViewTest, FewerItemsRecedeAndAnEmptyQueueShrinksTheRingWhileItEmpties)
{
    state.setCount(5);
    finishAnimations();
    // Lets the "new" mark from the rise to 5 run out, so that the check after the decrease cannot
    // be upset by it.
    environment.fakes.time->advance(300ms);
    state.setCount(3);
    EXPECT_FALSE(view.ringStates().poppedIndex) << "no segment is marked new on a decrease";
    finishAnimations();
    EXPECT_EQ(fills(*view.rings()), filledUpTo(3));

    state.setCount(0);
    ASSERT_TRUE(view.ringStates().animatedCount.isAnimating());
    EXPECT_EQ(view.rings()->scale(), 0.95) << "count 0 while the drawn count is still above 0";
    finishAnimations();
    EXPECT_EQ(view.rings()->scale(), 1.0);
    EXPECT_EQ(fills(*view.rings()), filledUpTo(0));
    EXPECT_EQ(view.rings()->centralMotif().opacity(), 0.4);
}

TEST_F(QueueFeedbackViewTest, MessageWinsOverCountAndTheRingReturnsWithoutAnimation)
{
    state.setCount(4);
    finishAnimations();
    state.setMessage(QStringLiteral("Copy Failed"));
    EXPECT_FALSE(view.rings()) << "a message hides the ring even while a count is set";
    EXPECT_EQ(view.messageLayout().lines, QStringList({"Copy Failed"}));
    EXPECT_EQ(view.messageLayout().font.pixelSize(), 14);
    // The 176 pixel view less a margin of 18 on each side leaves 140.
    EXPECT_EQ(view.cardRect(), QRectF(18, 18, 140, 140));

    // As the window switches back: the message goes, then the count comes.
    state.setCount(std::nullopt);
    state.setMessage(std::nullopt);
    state.setCount(7);
    ASSERT_TRUE(view.rings());
    // The count was cleared before the message went, so there is no old 4 from which the ring
    // could run up to 7.
    EXPECT_FALSE(view.ringStates().animatedCount.isAnimating()) << "first appearance takes the count as it is";
    EXPECT_EQ(fills(*view.rings()), filledUpTo(7));
}

TEST_F(QueueFeedbackViewTest, LongMessagesShrinkThenKeepToTheirLines)
{
    state.setCount(std::nullopt);
    state.setMessage(QStringLiteral("Permission removed. Restart Vendrigal."));
    const auto layout = view.messageLayout();
    EXPECT_LE(layout.lines.size(), 3);
    // The text may shrink to 82 % of its size to fit three lines, but no further.
    EXPECT_GE(layout.scale, 0.82);
    // The lines break at spaces, so joining them with a space must give the message back.
    EXPECT_EQ(layout.lines.join(' '), "Permission removed. Restart Vendrigal.") << "nothing cut";

    // One word without a space has no natural break and is far too long even when shrunk, so it
    // has to be split and cut, ending in an ellipsis.
    state.setMessage(QString(400, QLatin1Char('x')));
    EXPECT_EQ(view.messageLayout().lines.size(), 3);
    EXPECT_TRUE(view.messageLayout().lines.last().endsWith(QChar(0x2026)));
}

TEST(HudShapesTest, SegmentsSpanTheCircleClockwiseWithGaps)
{
    struct Case {
        int index;
        int total;
        double start;
        double end;
    };
    // Angles are in degrees, with -90 at 12 o'clock. Each segment gets 360 / total and gives up 8
    // at either end: segment 0 of 10 runs from -90 + 8 = -82 to -54 - 8 = -62, and segment 2 of 4
    // from 90 + 8 = 98 to 180 - 8 = 172.
    const Case cases[] = {{0, 10, -82, -62}, {9, 10, 242, 262}, {0, 4, -82, -8}, {2, 4, 98, 172}};
    for (const Case& c : cases) {
        const SegmentShape shape{c.index, c.total};
        EXPECT_DOUBLE_EQ(shape.startAngle(), c.start);
        EXPECT_DOUBLE_EQ(shape.endAngle(), c.end);
    }
    // Segment 0 of ten starts just right of 12 o'clock on a radius of 76 / 2 - 4 = 34.
    const QPainterPath path = SegmentShape{0, 10}.path(QRectF(0, 0, 76, 76));
    const QPointF start = path.pointAtPercent(0);
    const QPointF end = path.pointAtPercent(1);
    EXPECT_NEAR(start.x(), 38 + 34 * std::cos(-82 * M_PI / 180), 0.01);
    EXPECT_NEAR(start.y(), 38 + 34 * std::sin(-82 * M_PI / 180), 0.01);
    // On screen y grows downwards, so a growing angle turns clockwise: x goes from about 42.7 at
    // -82 degrees to about 54.0 at -62.
    EXPECT_GT(end.x(), start.x()) << "clockwise on screen";
}

TEST(HudShapesTest, MagnifierLensStartsWhereDesigned)
{
    const QPainterPath lens = SmartSearchPanelMagnifierShape().path(QRectF(0, 0, 100, 100));
    EXPECT_NEAR(lens.elementAt(0).x, 33.138, 0.001);
    EXPECT_NEAR(lens.elementAt(0).y, 23.425, 0.001);
    // QPainterPath counts three elements for a cubic curve and one for a move or a line, so this
    // pins the make-up of the outline and not just its start.
    EXPECT_EQ(lens.elementCount(), 41 + 2);
}

// Pictures of the HUD in both styles, for people to look at; written next to the test programs.
TEST_F(QueueFeedbackViewTest, SavesScreenshotsOfEachStyle)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Creates missing parent folders too, and also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Shot {
        const char* name;
        FeedbackStyle style;
        std::optional<int> count;
        std::optional<QString> message;
        std::optional<QString> actionTitle;
    };
    const Shot shots[] = {
        {"hud_queue_count_3", FeedbackStyle::queue, 3, std::nullopt, std::nullopt},
        {"hud_queue_count_10", FeedbackStyle::queue, 10, std::nullopt, std::nullopt},
        {"hud_smart_count_4", FeedbackStyle::smart, 4, std::nullopt, std::nullopt},
        {"hud_queue_message", FeedbackStyle::queue, std::nullopt, "Permission removed. Restart Vendrigal.", std::nullopt},
        {"hud_smart_button", FeedbackStyle::smart, std::nullopt, "Google Sheets is not connected",
         "Connect Google Sheets"},
    };
    for (const Shot& shot : shots) {
        FeedbackViewState shotState(std::nullopt, std::nullopt, shot.style, shot.actionTitle, nullptr);
        QueueFeedbackView shotView(shotState);
        // The picture with an action button needs the wider window.
        shotView.resize(shot.actionTitle ? 256 : 176, 176);
        shotState.setMessage(shot.message);
        shotState.setCount(shot.count);
        // Stops the pulse at its end value, so the picture of the full ring does not depend on the
        // moment it is taken.
        shotView.ringStates().pulse.finish();
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        // grab() renders the widget without showing it, and the file format follows from the .png
        // suffix.
        EXPECT_TRUE(shotView.grab().save(path)) << path.toStdString();
    }
}

} // namespace
