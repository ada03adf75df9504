#include "platform/tesseract/TesseractRecognizer.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

using platform::TextObservation;
using platform::TextRecognitionOptions;
using platform::TextRecognizer;
using platform::tesseract::TesseractRecognizer;

namespace {

// Black text on white: a large line near the top and a small one near the bottom.
QImage twoLines()
{
    QImage image(600, 160, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(QPoint(20, 60), QStringLiteral("Hello Vendrigal"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(QPoint(20, 130), QStringLiteral("a smaller second line"));
    return image;
}

TextRecognitionOptions english()
{
    TextRecognitionOptions options;
    options.languages = {QStringLiteral("en-US")};
    options.usesLanguageCorrection = true;
    return options;
}

TEST(TextRecognizerTest, PixelBoxesBecomeNormalisedBoxesWithYGoingUp)
{
    const struct {
        QRect pixels;
        QSize image;
        QRectF box;
    } cases[] = {
        {QRect(0, 0, 100, 50), QSize(100, 50), QRectF(0, 0, 1, 1)},
        {QRect(0, 0, 50, 10), QSize(100, 50), QRectF(0, 0.8, 0.5, 0.2)},
        {QRect(50, 40, 50, 10), QSize(100, 50), QRectF(0.5, 0, 0.5, 0.2)},
        {QRect(10, 10, 10, 10), QSize(0, 0), QRectF()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextRecognizer::normalizedBox(c.pixels, c.image), c.box);
}

TEST(TesseractRecognizerTest, ReadsLinesTopToBottomWithTheirBoxesAndConfidences)
{
    TesseractRecognizer recognizer;
    const std::optional<QList<TextObservation>> lines = recognizer.recognizeText(twoLines(), english(), {});
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2);
    const TextObservation& first = lines->at(0);
    const TextObservation& second = lines->at(1);
    ASSERT_EQ(first.candidates.size(), 1);
    EXPECT_EQ(first.candidates.first().text, "Hello Vendrigal");
    EXPECT_EQ(second.candidates.first().text, "a smaller second line");
    for (const TextObservation& line : *lines) {
        EXPECT_GT(line.candidates.first().confidence, 0.5f);
        EXPECT_LE(line.candidates.first().confidence, 1.0f);
        EXPECT_GE(line.boundingBox.x(), 0);
        EXPECT_LE(line.boundingBox.x() + line.boundingBox.width(), 1);
    }
    EXPECT_GT(first.boundingBox.y(), second.boundingBox.y() + second.boundingBox.height()) << "y goes up";
    EXPECT_GT(first.boundingBox.y(), 0.5);
    EXPECT_GT(first.boundingBox.height(), 2 * second.boundingBox.height());
}

TEST(TesseractRecognizerTest, LowLinesAreDroppedByTheMinimumHeight)
{
    TesseractRecognizer recognizer;
    const QImage image = twoLines();
    TextRecognitionOptions options = english();
    ASSERT_EQ(recognizer.recognizeText(image, options, {})->size(), 2);
    options.minimumTextHeight = 0.15f; // 24 of 160 pixels
    const std::optional<QList<TextObservation>> tall = recognizer.recognizeText(image, options, {});
    ASSERT_TRUE(tall);
    ASSERT_EQ(tall->size(), 1);
    EXPECT_EQ(tall->first().candidates.first().text, "Hello Vendrigal");
}

TEST(TesseractRecognizerTest, LanguagesAreTheInstalledOnesInOrder)
{
    TesseractRecognizer recognizer;
    ASSERT_TRUE(recognizer.installedLanguages().contains("eng"));
    const bool japanese = recognizer.installedLanguages().contains("jpn");
    EXPECT_EQ(recognizer.engineLanguages({"ja-JP", "en-US", "fr-FR", "en-US"}),
              japanese ? QStringList({"jpn", "eng"}) : QStringList{"eng"});

    TextRecognitionOptions unknown = english();
    unknown.languages = {QStringLiteral("xx-XX")};
    EXPECT_FALSE(recognizer.recognizeText(twoLines(), unknown, {})) << "no language to read with";
    EXPECT_FALSE(recognizer.supportsTranscripts());
}

TEST(TesseractRecognizerTest, AStoppedRecognitionGivesNothing)
{
    TesseractRecognizer recognizer;
    EXPECT_FALSE(recognizer.recognizeText(twoLines(), english(), [] { return true; }));
    EXPECT_TRUE(recognizer.recognizeText(twoLines(), english(), [] { return false; })) << "the engine still works";
}

} // namespace
