#include "snip/OCRPipeline.h"

#include "platform/fake/FakeTextRecognizer.h"
#include "snip/OCRScoring.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>
#include <atomic>

using platform::TextCandidate;
using platform::TextObservation;
using platform::TextRecognitionOptions;

namespace {

const QString original = QStringLiteral("original");
const QString upscaled = QStringLiteral("upscaled-2x");
const QString grey = QStringLiteral("grayscale-contrast");
const QString sharpened = QStringLiteral("upscaled-contrast-sharpen");

QImage capture(const QSize& size = QSize(100, 40))
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(200, 40, 40));
    return image;
}

// The pass a recognition ran, found by its options.
QString passLabel(const TextRecognitionOptions& options)
{
    for (const OCRPassConfig& pass : OCRPipeline::makeOCRPasses()) {
        if (pass.recognition == options)
            return pass.label;
    }
    return QStringLiteral("?");
}

// The variant an image is, by its size and colour.
QString variantLabel(const QImage& image)
{
    const bool doubled = image.width() == 200;
    const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
    const bool greyed = colour.red() == colour.green();
    if (doubled)
        return greyed ? sharpened : upscaled;
    return greyed ? grey : original;
}

QList<TextObservation> lineOf(const QString& text, float confidence)
{
    return {TextObservation{{{text, confidence}}, QRectF(0.05, 0.4, 0.9, 0.2)}};
}

class OCRPipelineTest : public ::testing::Test {
protected:
    OCRPipelineTest()
    {
        recognizer->reader = [this](const QImage& image, const TextRecognitionOptions& options) {
            ran.append(variantLabel(image) + u'|' + passLabel(options));
            return read ? read(variantLabel(image), passLabel(options)) : std::optional(QList<TextObservation>());
        };
    }

    OCRPipeline::Outcome run() { return OCRPipeline(recognizer, [this] { return current.load(); }).run(capture()); }
    // One "English prose" pass over an image of the size, read as the observations.
    std::optional<OCRPassResult> passReading(const QList<TextObservation>& observations, const QSize& size)
    {
        recognizer->reader = [observations](const QImage&, const TextRecognitionOptions&) {
            return std::optional(observations);
        };
        return OCRPipeline(recognizer, [] { return true; }).runTextPass({original, capture(size)},
                                                                         OCRPipeline::makeOCRPasses()[3]);
    }

    std::shared_ptr<platform::fake::FakeTextRecognizer> recognizer =
        std::make_shared<platform::fake::FakeTextRecognizer>();
    // What a pass reads, by variant and pass label.
    std::function<std::optional<QList<TextObservation>>(const QString&, const QString&)> read;
    QStringList ran;
    std::atomic<bool> current = true;
};

TEST_F(OCRPipelineTest, PassesVariantsAndTheFallbackTable)
{
    QStringList labels;
    for (const OCRPassConfig& pass : OCRPipeline::makeOCRPasses())
        labels.append(pass.label);
    EXPECT_EQ(labels, QStringList({"Auto multi-language accurate", "Japanese + English accurate", "CJK no correction",
                                   "English prose", "UI and code", "Tiny text broad scan"}));
    const QList<OCRPassConfig> passes = OCRPipeline::makeOCRPasses();
    EXPECT_EQ(passes[4].recognition.minimumTextHeight, 0.01f);
    EXPECT_EQ(passes[5].recognition.minimumTextHeight, 0.006f);
    EXPECT_EQ(passes[4].recognition.customWords.size(), 14);
    EXPECT_EQ(passes[4].recognition.customWords.first(), "Vendrigal");
    EXPECT_EQ(passes[1].recognition.languages, QStringList({"ja-JP", "en-US"}));

    QStringList primary;
    for (const OCRPassConfig& pass : OCRPipeline::makePrimaryOCRPasses())
        primary.append(pass.label);
    EXPECT_EQ(primary, QStringList({"Japanese + English accurate", "UI and code"}));

    const QList<OCRImageVariant> someVariants = {{original, capture()}, {grey, capture()}};
    QStringList items;
    for (const OCRWorkItem& item : OCRPipeline::makeFallbackOCRWorkItems(someVariants))
        items.append(item.key());
    EXPECT_EQ(items, QStringList({"original|Auto multi-language accurate", "original|Japanese + English accurate",
                                  "original|CJK no correction", "original|English prose", "original|UI and code",
                                  "grayscale-contrast|Japanese + English accurate",
                                  "grayscale-contrast|CJK no correction"}))
        << "pairs of a missing variant are left out";
}

TEST_F(OCRPipelineTest, AClearCaptureIsReadOnceWithoutVariants)
{
    read = [](const QString&, const QString&) { return std::optional(lineOf("The quick brown fox", 0.96f)); };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(ran, QStringList{"original|Japanese + English accurate"});
    ASSERT_TRUE(outcome.best);
    EXPECT_EQ(outcome.best->cleanedText, "The quick brown fox");
    EXPECT_FALSE(outcome.abandoned);
}

TEST_F(OCRPipelineTest, AnAcceptedPrimaryResultWithoutEarlyStopRunsBothPrimaryPasses)
{
    read = [](const QString&, const QString& pass) {
        return std::optional(lineOf(pass == "UI and code" ? "The quick brown fox jumps" : "The quick brown fox", 0.88f));
    };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(ran, QStringList({"original|Japanese + English accurate", "original|UI and code"}));
    EXPECT_EQ(outcome.best->cleanedText, "The quick brown fox jumps");
}

TEST_F(OCRPipelineTest, AWeakPrimaryPhaseRunsTheTenFallbackPairsInOrder)
{
    read = [](const QString& variant, const QString&) {
        return std::optional(lineOf(variant == sharpened ? "tiny text read well" : "t1ny |ext", 0.5f));
    };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(ran, QStringList({"original|Japanese + English accurate", "original|UI and code",
                                "original|Auto multi-language accurate", "original|CJK no correction",
                                "original|English prose", "upscaled-2x|Auto multi-language accurate",
                                "upscaled-2x|Japanese + English accurate", "upscaled-2x|UI and code",
                                "grayscale-contrast|Japanese + English accurate", "grayscale-contrast|CJK no correction",
                                "upscaled-contrast-sharpen|Auto multi-language accurate",
                                "upscaled-contrast-sharpen|Tiny text broad scan"}));
    EXPECT_EQ(outcome.results.size(), 12);
    ASSERT_TRUE(outcome.best);
    EXPECT_EQ(outcome.best->sourceLabel, sharpened);
    EXPECT_EQ(outcome.best->cleanedText, "tiny text read well");
}

TEST_F(OCRPipelineTest, ASupersededSnipStopsAtItsNextFallbackPair)
{
    read = [this](const QString& variant, const QString&) {
        if (variant == upscaled)
            current = false;
        return std::optional(lineOf("t1ny |ext", 0.5f));
    };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_TRUE(outcome.abandoned);
    EXPECT_EQ(ran.size(), 6) << "the pair that was running when it was superseded is the last";
}

TEST_F(OCRPipelineTest, ASupersededSnipSkipsItsPrimaryPassesAndIsAbandoned)
{
    current = false;
    const OCRPipeline::Outcome outcome = run();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(outcome.abandoned);
}

TEST_F(OCRPipelineTest, TranscriptsAreReadOnlyWhenTheBestTextIsStillDoubtful)
{
    read = [](const QString&, const QString&) { return std::optional(lineOf("a|b", 0.4f)); };
    QStringList transcribed;
    recognizer->transcriptReader = [&transcribed](const QImage& image) {
        transcribed.append(variantLabel(image));
        return std::optional(QStringLiteral("  Transcribed line one\n\n\n\nline two \n"));
    };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(transcribed, QStringList({original, upscaled}));
    ASSERT_TRUE(outcome.best);
    EXPECT_EQ(outcome.best->sourceLabel, "transcript-upscaled-2x") << "upscaled scores 0.75 more";
    EXPECT_EQ(outcome.best->config.label, OCRScoring::transcriptLabel);
    EXPECT_EQ(outcome.best->cleanedText, "Transcribed line one\n\nline two");
    EXPECT_EQ(outcome.best->observationCount, 2);
    EXPECT_EQ(outcome.best->averageConfidence, 0.95f);

    transcribed.clear();
    OCRPipeline pipeline(recognizer, [] { return true; });
    const QImage image = capture();
    pipeline.runTranscriptPasses({{grey, image}, {original, image}, {upscaled, image}, {sharpened, image}});
    EXPECT_EQ(transcribed.size(), 3) << "the first, second and last of the variants given";

    recognizer->transcriptReader = nullptr;
    EXPECT_EQ(run().best->cleanedText, "a|b") << "without transcripts the best pass stands";
}

TEST_F(OCRPipelineTest, NoTextAnywhereGivesNoBest)
{
    read = [](const QString&, const QString& pass) -> std::optional<QList<TextObservation>> {
        if (pass == "CJK no correction")
            return std::nullopt; // a pass that fails adds nothing
        return QList<TextObservation>();
    };
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(ran.size(), 12);
    EXPECT_EQ(outcome.results.size(), 10);
    EXPECT_FALSE(outcome.best && !outcome.best->cleanedText.isEmpty());
}

TEST_F(OCRPipelineTest, OnePassChoosesCandidatesAndAveragesTheirConfidence)
{
    const QList<TextObservation> observations = {
        // Equal totals: the first candidate stays.
        {{{"Hello", 0.9f}, {"Hello", 0.9f}}, QRectF(0.1, 0.7, 0.3, 0.1)},
        // A strictly greater total replaces it; a fourth candidate is never looked at.
        {{{"w0rld|", 0.9f}, {"world", 0.5f}, {"world", 0.6f}, {"wonderful world", 1.0f}}, QRectF(0.1, 0.5, 0.3, 0.1)},
        // Without candidates: counted, but not read.
        {{}, QRectF(0.1, 0.3, 0.3, 0.1)},
    };
    const std::optional<OCRPassResult> result = passReading(observations, QSize(100, 100));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rawText, "Hello\nworld");
    EXPECT_EQ(result->observationCount, 3);
    EXPECT_FLOAT_EQ(result->averageConfidence, (0.9f + 0.6f) / 2);
    EXPECT_EQ(result->sourceLabel, original);
    EXPECT_EQ(result->config.label, "English prose");

    recognizer->reader = [](const QImage&, const TextRecognitionOptions&) { return std::nullopt; };
    EXPECT_FALSE(OCRPipeline(recognizer, [] { return true; }).runTextPass({original, capture()},
                                                                          OCRPipeline::makeOCRPasses()[3]));
}

TEST_F(OCRPipelineTest, ColumnGapsAreMeasuredInLineHeightsWhateverTheImageShape)
{
    // A wide capture (1000 x 400) of two columns 60 px apart: 0.06 of the width, 0.15 of the height.
    QList<TextObservation> observations;
    for (int row = 0; row < 4; ++row) {
        const double y = 0.8 - 0.06 * row;
        observations.append({{{QStringLiteral("Left %1").arg(row), 0.9f}}, QRectF(0.02, y, 0.45, 0.04)});
        observations.append({{{QStringLiteral("Right %1").arg(row), 0.9f}}, QRectF(0.53, y, 0.45, 0.04)});
    }
    const std::optional<OCRPassResult> result = passReading(observations, QSize(1000, 400));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->cleanedText, "Left 0\nLeft 1\nLeft 2\nLeft 3\n\nRight 0\nRight 1\nRight 2\nRight 3");
}

TEST(OCRPipelineCleanText, TrimsAndKeepsAtMostOneBlankLine)
{
    EXPECT_EQ(OCRPipeline::cleanText(" \n a\n\n\nb\n\nc\n\n\n\n\nd \t\n"), "a\n\nb\n\nc\n\nd");
    EXPECT_EQ(OCRPipeline::cleanText("\n\n"), "");
}

TEST(OCRPipelineTranscriptVariants, OriginalAndUpscaledElseTheFirst)
{
    const QImage image = capture();
    const auto labels = [](const QList<OCRImageVariant>& variants) {
        QStringList result;
        for (const OCRImageVariant& variant : variants)
            result.append(variant.label);
        return result;
    };
    EXPECT_EQ(labels(OCRPipeline::selectTranscriptVariants({{grey, image}, {upscaled, image}, {original, image}})),
              QStringList({original, upscaled}));
    EXPECT_EQ(labels(OCRPipeline::selectTranscriptVariants({{grey, image}, {sharpened, image}})), QStringList{grey});
    EXPECT_TRUE(OCRPipeline::selectTranscriptVariants({}).isEmpty());
}

} // namespace
