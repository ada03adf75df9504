#include "platform/InkPixels.h"

#include <QPainter>
#include <gtest/gtest.h>

using platform::InkPixels;

namespace {

// A ground with a bar of ink across columns 10-29 and another across 50-59, in rows 5-9.
QImage barred(QColor ground, QColor ink)
{
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.fillRect(QRect(10, 5, 20, 5), ink);
    painter.fillRect(QRect(50, 5, 10, 5), ink);
    return image;
}

TEST(InkPixelsTest, TheGroundIsTheMostCommonGreyAndInkWhatLiesFarFromIt)
{
    const struct {
        const char* name;
        QColor ground;
        QColor ink;
        bool dark;
    } cases[] = {
        {"black on white", Qt::white, Qt::black, false},
        {"light on a dark ground", QColor(30, 30, 30), QColor(220, 220, 220), true},
        {"muted", QColor(242, 242, 242), QColor(120, 120, 120), false},
        {"white on mid grey", QColor(100, 100, 100), Qt::white, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InkPixels ink(barred(c.ground, c.ink));
        EXPECT_EQ(ink.groundIsDark(), c.dark);
        EXPECT_EQ(ink.rowInkRuns(2), 0) << "a blank row";
        EXPECT_EQ(ink.rowInkRuns(7), 2) << "two bars";
        EXPECT_TRUE(ink.isInk(15, 7));
        EXPECT_FALSE(ink.isInk(40, 7));
    }
    EXPECT_FALSE(InkPixels(QImage()).groundIsDark()) << "an image that is not one";
}

TEST(InkPixelsTest, ABarOfTheOtherShadeLeavesTheGroundAsItIs)
{
    // A light window with a dark title bar over a third of it, and a dark one with a light panel.
    QImage lightWindow = barred(Qt::white, Qt::black);
    QPainter(&lightWindow).fillRect(QRect(0, 0, 80, 7), QColor(40, 40, 40));
    EXPECT_FALSE(InkPixels(lightWindow).groundIsDark());
    QImage darkWindow = barred(QColor(30, 30, 30), QColor(220, 220, 220));
    QPainter(&darkWindow).fillRect(QRect(0, 0, 80, 7), QColor(235, 235, 235));
    EXPECT_TRUE(InkPixels(darkWindow).groundIsDark());
}

} // namespace
