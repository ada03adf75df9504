/*
 * Paints the status icon into images that stand in for tray cells and compares the pixels with
 * ProgramMark's own image of that size. Painting and asking for a pixmap are both checked, since a
 * tray may use either way.
 */
#include "app/menu/StatusIconEngine.h"

#include "common/ProgramMark.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The icon drawn at the density of the device it lands on, never a pixmap of another size scaled.
TEST(StatusIconEngineTest, TheTrayGetsTheMarkDrawnForItsSizeAndDensity)
{
    // The device size is the logical size times the ratio: 22 at ratio 2 must give the 44 pixel
    // mark, not the 22 pixel one enlarged.
    struct Case {
        int logical;
        qreal ratio;
        int device;
    };
    const Case cases[] = {{16, 1, 16}, {22, 1, 22}, {24, 1, 24}, {48, 1, 48}, {22, 2, 44}, {24, 2, 48}};
    const QIcon icon = StatusIconEngine::icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.ratio);
        QImage tray(c.device, c.device, QImage::Format_ARGB32_Premultiplied);
        tray.setDevicePixelRatio(c.ratio);
        tray.fill(Qt::transparent);
        QPainter painter(&tray);
        icon.paint(&painter, QRect(0, 0, c.logical, c.logical));
        // Painting has to end before the image's ratio is changed and its pixels are read.
        painter.end();
        tray.setDevicePixelRatio(1);
        EXPECT_EQ(tray, ProgramMark::image(c.device));

        const QPixmap pixmap = icon.pixmap(QSize(c.logical, c.logical), c.ratio);
        EXPECT_EQ(pixmap.size(), QSize(c.device, c.device));
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), ProgramMark::image(c.device));
    }
}

TEST(StatusIconEngineTest, AWideTrayCellGetsTheSquareMarkCentredOnWholePixels)
{
    QImage tray(31, 22, QImage::Format_ARGB32_Premultiplied);
    tray.fill(Qt::transparent);
    QPainter painter(&tray);
    StatusIconEngine::icon().paint(&painter, tray.rect());
    painter.end();
    // The cell is 9 pixels wider than the mark; half of that is 4.5, and the mark starts at the
    // whole pixel 4, which keeps its edges sharp.
    EXPECT_EQ(tray.copy(4, 0, 22, 22), ProgramMark::image(22));
}

TEST(StatusIconEngineTest, ATrayThatTakesAListOfPixmapsGetsTheCommonSizes)
{
    const QList<QSize> sizes = StatusIconEngine::icon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(22, 22)));
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
}

} // namespace
