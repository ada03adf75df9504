/*
 * Checks the share of a picture's ink that lies outside the boxes of the lines that were read.
 * Drawn pages with known line boxes are measured with full, tightened, missing and merged boxes,
 * and each share must fall within a range.
 */
#include "snip/OCRInkCoverage.h"

#include "support/DrawnText.h"

#include <gtest/gtest.h>

namespace {

struct DrawnLines {
    QImage image;
    // Each line's ink, as tight as the font knows it.
    QList<QRect> boxes;
};

// The lines stand 40 px apart, and their text has letters that reach below the line, so the boxes
// must take in descenders too.
DrawnLines threeLines(QColor background, QColor ink)
{
    DrawnLines drawn{drawntext::ground(QSize(500, 150), background), {}};
    QList<drawntext::Placed> texts;
    for (int line = 0; line < 3; ++line)
        texts.append({QPoint(15, 35 + line * 40), QStringLiteral("Line %1 of the page, with gjpqy").arg(line + 1)});
    drawn.boxes = drawntext::draw(drawn.image, 20, ink, texts);
    return drawn;
}

TEST(OCRInkCoverageTest, InkOutsideTheLinesReadIsCounted)
{
    const DrawnLines light = threeLines(Qt::white, Qt::black);
    // Here the ink is lighter than the ground, so ink cannot simply mean dark pixels.
    const DrawnLines dark = threeLines(QColor(30, 30, 30), QColor(220, 220, 220));
    const DrawnLines muted = threeLines(QColor(242, 242, 242), QColor(120, 120, 120));
    // The lines' boxes a pixel too tight all round: the margin still takes in the glyphs' edges.
    QList<QRect> tight;
    for (const QRect& box : light.boxes)
        tight.append(box.adjusted(1, 1, -1, -1));
    QImage blank(300, 100, QImage::Format_RGB888);
    blank.fill(Qt::white);
    // The three lines hold about the same ink, so losing one leaves about a third uncovered. One
    // tall box around two lines counts for neither of them, which gives about two thirds.
    const struct {
        const char* name;
        QImage image;
        QList<QRect> boxes;
        float low;
        float high;
    } cases[] = {
        {"every line read", light.image, light.boxes, 0, 0.001f},
        {"on a dark ground", dark.image, dark.boxes, 0, 0.001f},
        {"grey on grey", muted.image, muted.boxes, 0, 0.001f},
        {"boxes a pixel tight", light.image, tight, 0, 0.001f},
        {"the middle line lost", light.image, {light.boxes[0], light.boxes[2]}, 0.25f, 0.42f},
        {"the last two lines read as one", light.image, {light.boxes[0], light.boxes[1].united(light.boxes[2])},
         0.6f, 0.7f},
        {"nothing read", light.image, {}, 1, 1},
        {"no ink", blank, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float share = OCRInkCoverage::uncoveredInkShare(c.image, c.boxes);
        // Both bounds are inclusive: the rows with equal bounds ask for exactly 1 or exactly 0,
        // the latter for a page without any ink to divide by.
        EXPECT_GE(share, c.low);
        EXPECT_LE(share, c.high);
    }
}

} // namespace
