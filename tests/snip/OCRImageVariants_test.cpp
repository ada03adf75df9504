/*
 * Checks the image copies that are made of a capture before text recognition, and the filters
 * behind them. The first tests cover the redraw into one pixel format and the fixed list of four
 * variants, including the callback that receives each of them. The later ones feed small flat or
 * two-tone images to the colour, scaling and sharpening steps, where the right pixel can be worked
 * out by hand.
 */
#include "snip/OCRImageVariants.h"

#include <QColorSpace>
#include <gtest/gtest.h>

namespace {

// With the default format the input is not yet in the premultiplied RGBA form, so the tests also
// exercise the conversion.
QImage filled(const QSize& size, const QColor& colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(colour);
    return image;
}

TEST(OCRImageVariantsTest, TheCaptureIsRedrawnAsPremultipliedRGBA)
{
    const auto empty = OCRImageVariants::materializedImageCopy(QImage());
    ASSERT_TRUE(std::holds_alternative<SnipCaptureError>(empty));
    EXPECT_EQ(std::get<SnipCaptureError>(empty).kind(), SnipCaptureError::Kind::emptyCapture);
    EXPECT_EQ(std::get<SnipCaptureError>(empty).description(), "Capture did not produce an image");

    // Width, height and the three channels all differ, so swapped sides or swapped red and blue
    // would show.
    const auto copy = OCRImageVariants::materializedImageCopy(filled(QSize(7, 3), QColor(10, 120, 250)));
    ASSERT_TRUE(std::holds_alternative<QImage>(copy));
    const QImage& image = std::get<QImage>(copy);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(image.size(), QSize(7, 3));
    EXPECT_EQ(image.pixelColor(3, 1), QColor(10, 120, 250));
}

TEST(OCRImageVariantsTest, FourVariantsInOrder)
{
    // std::get throws if the copy came back as an error, which ends the test at this point.
    const QImage capture = std::get<QImage>(OCRImageVariants::materializedImageCopy(filled(QSize(40, 20), QColor(200, 40, 40))));
    QList<OCRImageVariant> handedOver;
    const QList<OCRImageVariant> variants = OCRImageVariants::makeOCRImageVariants(
        capture, [&handedOver](const OCRImageVariant& variant) { handedOver.append(variant); });
    // Each copy is handed over once, as it is made, the original first.
    ASSERT_EQ(handedOver.size(), variants.size());
    for (const OCRImageVariant& variant : variants)
        EXPECT_EQ(handedOver.count(variant), 1) << variant.label.toStdString();
    EXPECT_EQ(handedOver.first(), variants.first());
    ASSERT_EQ(variants.size(), 4);
    EXPECT_EQ(variants[0].label, "original");
    EXPECT_EQ(variants[0].image, capture);
    EXPECT_EQ(variants[1].label, "upscaled-2x");
    EXPECT_EQ(variants[1].image.size(), QSize(80, 40));
    EXPECT_EQ(variants[2].label, "grayscale-contrast");
    EXPECT_EQ(variants[2].image.size(), QSize(40, 20));
    EXPECT_EQ(variants[3].label, "upscaled-contrast-sharpen");
    EXPECT_EQ(variants[3].image.size(), QSize(80, 40));
    for (const OCRImageVariant& variant : variants)
        EXPECT_EQ(variant.image.format(), QImage::Format_RGBA8888_Premultiplied) << variant.label.toStdString();
    // Only the two contrast variants lose their colour. The point (10, 10) lies inside both the 40
    // x 20 and the 80 x 40 image.
    for (int i : {2, 3}) {
        const QColor colour = variants[i].image.pixelColor(10, 10);
        EXPECT_EQ(colour.red(), colour.green()) << "grey";
        EXPECT_EQ(colour.green(), colour.blue());
    }
}

TEST(OCRImageVariantsTest, ColourControlsAsTheFiltersDefineThem)
{
    struct Case {
        const char* name;
        QColor input;
        double saturation, contrast, brightness;
        QColor output;
    };
    // Worked on a scale of 0 to 255: pure red without saturation is 0.2126 * 255, about 54.
    // Contrast 1.35 moves 64 to (64 - 127.5) * 1.35 + 127.5, about 42, and 191 to about 213.
    // Brightness 0.02 adds about 5. With contrast 2, 250 and 5 leave the range and are clamped,
    // while 128 gives 128.5 and rounds up to 129.
    const Case cases[] = {
        {"unchanged", QColor(10, 120, 250), 1, 1, 0, QColor(10, 120, 250)},
        {"no saturation gives the Rec. 709 luma", QColor(255, 0, 0), 0, 1, 0, QColor(54, 54, 54)},
        {"contrast spreads around mid grey", QColor(64, 191, 128), 1, 1.35, 0, QColor(42, 213, 128)},
        {"brightness is added", QColor(100, 100, 100), 1, 1, 0.02, QColor(105, 105, 105)},
        {"values are clamped", QColor(250, 5, 128), 1, 2, 0, QColor(255, 0, 129)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = OCRImageVariants::colorControls(filled(QSize(2, 2), c.input), c.saturation, c.contrast,
                                                           c.brightness);
        EXPECT_EQ(out.pixelColor(1, 1), c.output);
    }
}

TEST(OCRImageVariantsTest, UpscalingKeepsFlatAreasAndSharpeningStressesEdges)
{
    const QImage flat = OCRImageVariants::lanczosScale(filled(QSize(9, 5), QColor(30, 90, 160)), 2.0);
    ASSERT_EQ(flat.size(), QSize(18, 10));
    // Two corners and a point in the middle: at the border the filter reaches past the image, and
    // the colour must not fade there.
    for (const QPoint& point : {QPoint(0, 0), QPoint(9, 4), QPoint(17, 9)})
        EXPECT_EQ(flat.pixelColor(point), QColor(30, 90, 160));

    // Black on the left half, white on the right.
    QImage edge = filled(QSize(10, 4), Qt::white);
    // Columns 0 to 4 turn black, so after doubling the edge lies between columns 9 and 10.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            edge.setPixelColor(x, y, Qt::black);
    const QImage upscaled = OCRImageVariants::lanczosScale(edge, 2.0);
    // Read well away from the edge, where the scaling must leave pure black and pure white alone.
    EXPECT_EQ(upscaled.pixelColor(2, 3), QColor(Qt::black));
    EXPECT_EQ(upscaled.pixelColor(17, 3), QColor(Qt::white));
    EXPECT_LT(upscaled.pixelColor(9, 3).red(), upscaled.pixelColor(10, 3).red()) << "the edge stays where it was";

    const QImage sharpened = OCRImageVariants::sharpenLuminance(filled(QSize(10, 4), QColor(128, 128, 128)), 0.45);
    EXPECT_EQ(sharpened.pixelColor(5, 2), QColor(128, 128, 128)) << "a flat area stays flat";
    // The two greys leave room on both sides. With black and white the overshoot of the sharpening
    // would be clamped and could not be seen.
    QImage soft = filled(QSize(10, 4), QColor(100, 100, 100));
    for (int y = 0; y < 4; ++y)
        for (int x = 5; x < 10; ++x)
            soft.setPixelColor(x, y, QColor(160, 160, 160));
    const QImage crisp = OCRImageVariants::sharpenLuminance(soft, 0.45);
    EXPECT_LT(crisp.pixelColor(4, 2).red(), 100) << "the dark side of an edge gets darker";
    EXPECT_GT(crisp.pixelColor(5, 2).red(), 160) << "and the light side lighter";
    // Five columns from the edge the sharpening must no longer have any effect.
    EXPECT_EQ(crisp.pixelColor(0, 2).red(), 100);
}

} // namespace
