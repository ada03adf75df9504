/*
 * Draws pages of text and other images and checks how they are split into horizontal bands. The
 * helpers make images that can be cut between their lines (pages) and images that must stay whole
 * (columns, a gradient). The tests then hold the bands to their rules: they cover every row once,
 * each cut falls on a row of one colour, the heights are about equal, and the weight follows the
 * amount of text.
 */
#include "platform/tesseract/ImageBands.h"

#include "support/DrawnText.h"

#include <gtest/gtest.h>

using platform::InkPixels;
using platform::tesseract::ImageBands;

namespace {

// `lines` lines of text of `pixelSize` px, one every 1.5 sizes.
QImage page(int lines, int pixelSize, QColor background, QColor ink)
{
    QImage image = drawntext::ground(QSize(600, 20 + lines * pixelSize * 3 / 2), background, QImage::Format_RGB888);
    QList<drawntext::Placed> texts;
    // The text has both descenders and accented capitals, which leaves the gap between two lines
    // as narrow as real text makes it.
    for (int line = 0; line < lines; ++line)
        texts.append({QPoint(10, 10 + pixelSize + line * pixelSize * 3 / 2),
                      QStringLiteral("Line %1 of a page, with gjpqy below and ÉÅ above").arg(line)});
    drawntext::draw(image, pixelSize, ink, texts);
    return image;
}

// Two columns of `lines` lines each, 24 px apart, under a heading across both when `heading`.
QImage columns(int lines, bool heading)
{
    QImage image = drawntext::ground(QSize(700, 60 + lines * 24), Qt::white, QImage::Format_RGB888);
    QList<drawntext::Placed> texts;
    if (heading)
        texts.append({QPoint(10, 30), QStringLiteral("A heading as wide as both of the columns under it, and more")});
    for (int line = 0; line < lines; ++line) {
        // Both columns have their lines on the same rows, at the 24 px pitch of the 16 px page
        // that is cut into four. The single band expected here is therefore not for want of gaps
        // between the lines.
        const int y = 60 + line * 24;
        texts.append({QPoint(10, y), QStringLiteral("left column line %1 of text").arg(line)});
        texts.append({QPoint(360, y), QStringLiteral("right column line %1 of text").arg(line)});
    }
    drawntext::draw(image, 16, Qt::black, texts);
    return image;
}

// A grey that changes on every row and every column: no row is blank.
QImage gradient()
{
    QImage image(300, 300, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        // Neighbours in a row differ by one step of grey, or by the wrap from 255 to 0, so no row
        // passes as one colour.
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv(0, 0, (x + 2 * y) % 256));
    }
    return image;
}

// A dot of ink in the top left corner, as a cursor or a border leaves.
QImage speckled(QImage image)
{
    // The image came by value, so setting the pixel detaches this copy and leaves the caller's as
    // it was.
    image.setPixelColor(0, 0, Qt::black);
    return image;
}

bool rowIsOneColour(const QImage& image, int y)
{
    // Comparing with the row's own first pixel makes the check work on light, dark and muted
    // grounds alike.
    for (int x = 1; x < image.width(); ++x) {
        if (image.pixel(x, y) != image.pixel(0, y))
            return false;
    }
    return true;
}

TEST(ImageBandsTest, BandsCutOnlyAcrossBlankRowsAndMakeUpTheImage)
{
    // `count` is the number of bands asked for and `expected` the number given, which may be
    // lower: six lines asked for in seven bands come back as two.
    const struct {
        const char* name;
        QImage image;
        int count;
        int expected;
    } cases[] = {
        {"light page", page(12, 16, Qt::white, Qt::black), 4, 4},
        {"dark page", page(12, 16, QColor(30, 30, 30), QColor(220, 220, 220)), 4, 4},
        {"muted page", page(12, 16, QColor(242, 242, 242), QColor(120, 120, 120)), 3, 3},
        {"three lines at most for a band", page(6, 16, Qt::white, Qt::black), 7, 2},
        {"one band asked for", page(12, 16, Qt::white, Qt::black), 1, 1},
        {"two lines", page(2, 40, Qt::white, Qt::black), 4, 1},
        {"no blank row", gradient(), 4, 1},
        {"two columns", columns(12, false), 4, 1},
        {"two columns under a heading across both", columns(12, true), 4, 1},
        {"two lines and a speck", speckled(page(2, 40, Qt::white, Qt::black)), 4, 1},
        {"too low to cut", page(1, 16, Qt::white, Qt::black), 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ImageBands::Band> bands = ImageBands::split(InkPixels(c.image), c.count);
        ASSERT_EQ(bands.size(), c.expected);
        // The first row not yet covered. Each band must start on it, and after the last band it
        // must equal the image's height, so a row lost at the bottom is noticed too.
        int top = 0;
        for (const ImageBands::Band& cut : bands) {
            const QRect& band = cut.rect;
            EXPECT_EQ(band.top(), top) << "no row left out or read twice";
            EXPECT_EQ(band.left(), 0);
            EXPECT_EQ(band.width(), c.image.width());
            if (band.top() > 0)
                EXPECT_TRUE(rowIsOneColour(c.image, band.top())) << "cut at row " << band.top();
            EXPECT_GE(band.height(), ImageBands::minimumHeight);
            top = band.bottom() + 1;
        }
        EXPECT_EQ(top, c.image.height());
    }
}

TEST(ImageBandsTest, BandsAreOfAboutEqualHeight)
{
    const QImage image = page(24, 14, Qt::white, Qt::black);
    const QList<ImageBands::Band> bands = ImageBands::split(InkPixels(image), 4);
    ASSERT_EQ(bands.size(), 4);
    // The page is 20 + 24 * 21 = 524 px high, so a quarter is 131 px. A cut can only move to a gap
    // between lines, hence the tolerance of one line pitch, 21 px.
    for (const ImageBands::Band& band : bands)
        EXPECT_NEAR(band.rect.height(), image.height() / 4, 14 * 3 / 2) << "within a line of a quarter";
}

TEST(ImageBandsTest, ABandWeighsTheInkRunsAlongItsRows)
{
    // Long lines above, short ones below: the upper band holds most of the text.
    QImage image = drawntext::ground(QSize(600, 20 + 12 * 24), Qt::white, QImage::Format_RGB888);
    QList<drawntext::Placed> texts;
    for (int line = 0; line < 12; ++line) {
        const QString text = line < 6 ? QStringLiteral("A long line of text %1 across most of the width").arg(line)
                                      : QStringLiteral("short %1").arg(line);
        texts.append({QPoint(10, 26 + line * 24), text});
    }
    drawntext::draw(image, 16, Qt::black, texts);

    const QList<ImageBands::Band> bands = ImageBands::split(InkPixels(image), 2);
    ASSERT_EQ(bands.size(), 2);
    // Both bands hold about six lines, so only the length of the lines can make this difference; a
    // weight taken from the height would come out about equal.
    EXPECT_GT(bands[0].inkRuns, 3 * bands[1].inkRuns);
    EXPECT_GT(bands[1].inkRuns, 0);
    const QList<ImageBands::Band> whole = ImageBands::split(InkPixels(image), 1);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(bands[0].inkRuns + bands[1].inkRuns, whole[0].inkRuns) << "every row counted once";
}

} // namespace
