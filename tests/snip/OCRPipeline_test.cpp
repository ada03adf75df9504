/*
 * Drives the recognition pipeline with scripted recognizers and checks which pairs of image
 * variant and pass run, in which order, and which result is chosen. The fixture runs passes one
 * after the other and logs each as "variant|pass", working both names out from what the recognizer
 * receives. A second group runs the passes on threads with a forced order of ending and demands
 * the same outcome as the serial run. The rest covers the choice of candidates, the fallback after
 * a lost line, column order, transcripts, preparation and text cleaning.
 */
#include "snip/OCRPipeline.h"

#include "platform/fake/FakeTextRecognizer.h"
#include "snip/OCRScoring.h"
#include "support/DrawnText.h"
#include "support/QtTestPrinters.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

using platform::TextCandidate;
using platform::TextObservation;
using platform::TextRecognitionOptions;

namespace {

const QString original = QStringLiteral("original");
const QString upscaled = QStringLiteral("upscaled-2x");
const QString grey = QStringLiteral("grayscale-contrast");
const QString sharpened = QStringLiteral("upscaled-contrast-sharpen");

// The helpers that name a variant depend on this picture: 100 px wide, so a doubled copy is 200,
// and with red unlike green, so a greyed copy can be told apart.
QImage capture(const QSize& size = QSize(100, 40))
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(200, 40, 40));
    return image;
}

// The pass a recognition ran, found by its options.
QString passLabel(const TextRecognitionOptions& options)
{
    // Works only while no two passes share the same options, since the first match wins. The
    // preparation test at the end checks that each pass's options occur once.
    for (const OCRPassConfig& pass : OCRPipeline::makeOCRPasses()) {
        if (pass.recognition == options)
            return pass.label;
    }
    return QStringLiteral("?");
}

// The variant an image is, by its size and colour.
QString variantLabel(const QImage& image)
{
    // Holds only for copies of the default capture; a picture of another width would be named
    // wrongly.
    const bool doubled = image.width() == 200;
    const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
    const bool greyed = colour.red() == colour.green();
    if (doubled)
        return greyed ? sharpened : upscaled;
    return greyed ? grey : original;
}

// One line with a single candidate, so the text and its confidence alone decide how a pass is
// scored.
QList<TextObservation> lineOf(const QString& text, float confidence)
{
    return {TextObservation{{{text, confidence}}, QRectF(0.05, 0.4, 0.9, 0.2)}};
}

class OCRPipelineTest : public ::testing::Test {
protected:
    OCRPipelineTest()
    {
        recognizer->reader = [this](const QImage& image, const TextRecognitionOptions& options) {
            {
                // Held only while the log is written. The scripted reading below runs outside the
                // lock.
                std::lock_guard lock(ranMutex);
                ran.append(variantLabel(image) + u'|' + passLabel(options));
            }
            // Without a script the pass succeeds and finds no text. That is not the same as
            // nullopt, which means the pass failed.
            return read ? read(variantLabel(image), passLabel(options)) : std::optional(QList<TextObservation>());
        };
    }

    // One pass after the other, so that the order they ran in is known.
    OCRPipeline::Outcome run()
    {
        return OCRPipeline(recognizer, [this] { return current.load(); }, nullptr).run(capture());
    }
    // One "English prose" pass over an image of the size, read as the observations.
    std::optional<OCRPassResult> passReading(const QList<TextObservation>& observations, const QSize& size)
    {
        // Replaces the logging reader of the fixture, so passes read this way no longer appear in
        // the log.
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
    // Guards the log below, which the reader appends to.
    std::mutex ranMutex;
    QStringList ran;
    // Whether the snip is still wanted. Setting it to false, before a run or from inside a
    // reading, supersedes the snip.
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

    // With only two of the four variants the list shrinks to seven pairs, five for the original
    // and two for the grey copy.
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
    // Confident and free of odd symbols, so the first primary pass is enough and the second must
    // not show up in the log.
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
        // One suspicious symbol keeps it from the early stop, not from acceptance.
        return std::optional(lineOf(pass == "UI and code" ? "The quick brown fox jumps|" : "The quick brown fox|", 0.96f));
    };
    // Both texts are accepted with the same confidence; the longer one, from the second pass, is
    // the better result.
    const OCRPipeline::Outcome outcome = run();
    EXPECT_EQ(ran, QStringList({"original|Japanese + English accurate", "original|UI and code"}));
    EXPECT_EQ(outcome.best->cleanedText, "The quick brown fox jumps|");
}

TEST_F(OCRPipelineTest, AWeakPrimaryPhaseRunsTheTenFallbackPairsInOrder)
{
    // The confidence is 0.5 for every variant, so only the cleaner text can make the sharpened
    // copy win.
    read = [](const QString& variant, const QString&) {
        return std::optional(lineOf(variant == sharpened ? "tiny text read well" : "t1ny |ext", 0.5f));
    };
    const OCRPipeline::Outcome outcome = run();
    // The fallback table has twelve pairs for four variants. Two of them, the original with the
    // Japanese + English and with the UI and code pass, already ran as primary passes and are not
    // repeated, which leaves ten.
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
        // The first upscaled pair comes after two primary and three original fallback passes, so
        // it is the sixth to run. It still finishes, and the check before the next pair ends the
        // run.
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
    // Low confidence and a suspicious symbol keep each pass doubtful through the fallback, which
    // is what lets the transcripts be read at all.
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
    // The transcript goes through the same cleaning as other text: the ends are trimmed and the
    // three blank lines shrink to one. The two lines of text that remain give the observation
    // count of 2.
    EXPECT_EQ(outcome.best->cleanedText, "Transcribed line one\n\nline two");
    EXPECT_EQ(outcome.best->observationCount, 2);
    // The recognizer returns a transcript without any confidence, so this value comes from the
    // pipeline.
    EXPECT_EQ(outcome.best->averageConfidence, 0.95f);

    transcribed.clear();
    OCRPipeline pipeline(recognizer, [] { return true; });
    const QImage image = capture();
    // The four entries share one picture, so the log cannot tell them apart and only the number of
    // readings is checked.
    pipeline.runTranscriptPasses({{grey, image}, {original, image}, {upscaled, image}, {sharpened, image}});
    EXPECT_EQ(transcribed.size(), 3) << "the first, second and last of the variants given";

    // Taking the reader away turns transcripts off for the next run, which still uses the script
    // set at the top of this test.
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
    // The failing pass belongs to two pairs, on the original and on the grey copy: twelve passes
    // ran, and ten left a result.
    EXPECT_EQ(outcome.results.size(), 10);
    // Both outcomes are allowed, no best result at all or one whose text is empty.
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
    // Only the chosen candidates count, 0.9 and 0.6, which makes 0.75. The observation without
    // candidates adds to the count of three but does not pull the average down.
    EXPECT_FLOAT_EQ(result->averageConfidence, (0.9f + 0.6f) / 2);
    EXPECT_EQ(result->sourceLabel, original);
    EXPECT_EQ(result->config.label, "English prose");

    // A recognizer that fails must give no result at all, not one with empty text.
    recognizer->reader = [](const QImage&, const TextRecognitionOptions&) { return std::nullopt; };
    EXPECT_FALSE(OCRPipeline(recognizer, [] { return true; }).runTextPass({original, capture()},
                                                                          OCRPipeline::makeOCRPasses()[3]));
}

// Three lines of black text on white, 40 px apart, and their boxes as a recognizer gives them (normalised,
// y going up).
struct ThreeLines {
    QImage image;
    QList<QRectF> boxes;
};

ThreeLines threeDrawnLines()
{
    ThreeLines drawn{drawntext::ground(QSize(600, 150), Qt::white), {}};
    QList<drawntext::Placed> texts;
    for (int line = 0; line < 3; ++line)
        texts.append({QPoint(10, 35 + line * 40),
                      QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(line)});
    // Each box is widened by a pixel on every side before it is normalised, so the edges of the
    // glyphs stay inside it.
    for (const QRect& box : drawntext::draw(drawn.image, 20, Qt::black, texts))
        drawn.boxes.append(platform::TextRecognizer::normalizedBox(box.adjusted(-1, -1, 1, 1), drawn.image.size()));
    return drawn;
}

// A page read confidently below the confident floor is delivered without the fallback only when its lines
// take in all of its ink: a lost line sends it on.
TEST_F(OCRPipelineTest, APageThatLostALineIsNotAcceptedOnItsConfidence)
{
    const ThreeLines drawn = threeDrawnLines();
    const float confidence = 0.94f;
    // Reads the same picture each time but reports only the given lines. Text and box are taken by
    // the same index, so a line left out loses both.
    const auto reading = [&](const QList<int>& lines) {
        QList<TextObservation> observations;
        for (const int line : lines) {
            const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(line);
            observations.append({{{text, confidence}}, drawn.boxes[line]});
        }
        // The observations are captured by value because the reader outlives this call of the
        // lambda.
        recognizer->reader = [observations](const QImage&, const TextRecognitionOptions&) {
            return std::optional(observations);
        };
        return OCRPipeline(recognizer, [] { return true; }).runTextPass({original, drawn.image},
                                                                         OCRPipeline::makePrimaryOCRPasses()[0]);
    };
    const std::optional<OCRPassResult> whole = reading({0, 1, 2});
    // Leaves out the middle line. Confidence and picture stay as before, so the ink left uncovered
    // is the only sign that something is missing.
    const std::optional<OCRPassResult> lost = reading({0, 2});
    ASSERT_TRUE(whole && lost);
    // The share is optional and is read through the pointer operator below, so both must be set
    // first.
    ASSERT_TRUE(whole->uncoveredInk && lost->uncoveredInk);
    EXPECT_LE(*whole->uncoveredInk, OCRScoring::maxUncoveredInk);
    EXPECT_GT(*lost->uncoveredInk, 0.2f);
    EXPECT_EQ(OCRScoring::acceptingRule(*whole), OCRScoring::AcceptRule::completeText);
    EXPECT_FALSE(OCRScoring::shouldAcceptPrimaryResult(*lost)) << "the lost line takes the fallback";
}

TEST_F(OCRPipelineTest, ColumnGapsAreMeasuredInLineHeightsWhateverTheImageShape)
{
    // A wide capture (1000 x 400) of two columns 60 px apart: 0.06 of the width, 0.15 of the height.
    QList<TextObservation> observations;
    for (int row = 0; row < 4; ++row) {
        // The y axis goes up, so later rows get smaller values. Rows are 0.06 apart, 24 px in this
        // picture.
        const double y = 0.8 - 0.06 * row;
        observations.append({{{QStringLiteral("Left %1").arg(row), 0.9f}}, QRectF(0.02, y, 0.45, 0.04)});
        observations.append({{{QStringLiteral("Right %1").arg(row), 0.9f}}, QRectF(0.53, y, 0.45, 0.04)});
    }
    const std::optional<OCRPassResult> result = passReading(observations, QSize(1000, 400));
    ASSERT_TRUE(result);
    // A line is 0.04 of the height, 16 px, so the gap of 60 px is 3.75 line heights. Taking the
    // normalised numbers as they are would give 0.06 / 0.04, only 1.5. The columns must come out
    // one after the other, not row by row.
    EXPECT_EQ(result->cleanedText, "Left 0\nLeft 1\nLeft 2\nLeft 3\n\nRight 0\nRight 1\nRight 2\nRight 3");
}

// A recogniser whose passes end in a given order: a pass waits until those listed before it have ended
// (or it is asked to stop); passes not listed end at once. Reads by variant and pass label.
class OrderedRecognizer final : public platform::TextRecognizer {
public:
    using Read = std::function<std::optional<QList<TextObservation>>(const QString& key)>;

    // An empty order makes each pass end at once, which is how the serial comparison uses it.
    OrderedRecognizer(Read read, QStringList endOrder)
        : read_(std::move(read))
        , endOrder_(std::move(endOrder))
    {
    }

    std::optional<QList<TextObservation>> recognizeText(const QImage& image, const TextRecognitionOptions& options,
                                                        const ShouldStop& shouldStop) override
    {
        const QString key = variantLabel(image) + u'|' + passLabel(options);
        // Is -1 for a pass that is not listed. The loop over earlier passes then has nothing to
        // check, and the pass need not wait.
        const qsizetype rank = endOrder_.indexOf(key);
        bool stopped = false;
        {
            std::unique_lock lock(mutex_);
            ++running_;
            // Keeps a wrong order from hanging the test: a pass that waits for one that never
            // comes goes on after ten seconds and leaves a mark.
            const QDeadlineTimer deadline(10s);
            // Must be called with the mutex held, because it reads the list of ended passes.
            const auto turnCome = [&] {
                for (qsizetype before = 0; before < rank; ++before) {
                    if (!ended_.contains(endOrder_[before]))
                        return false;
                }
                return true;
            };
            // A stop comes first: a pass whose turn comes after the snip was superseded is stopped too.
            while (!(stopped = shouldStop()) && !turnCome()) {
                if (deadline.hasExpired()) {
                    timedOut_ = true;
                    break;
                }
                // The wait is short because nobody signals when the snip is superseded; the stop
                // can only be noticed by asking again.
                changed_.wait_for(lock, 5ms);
            }
        }
        // Runs without the lock so that other passes can go on. The reading may supersede the
        // snip, and it does so before the pass is listed as ended. A pass waiting for this one
        // therefore sees the stop no later than its turn, since both are checked under the same
        // lock.
        const std::optional<QList<TextObservation>> result = stopped ? std::nullopt : read_(key);
        {
            std::lock_guard lock(mutex_);
            ended_.append(key);
            if (stopped)
                stopped_.append(key);
            --running_;
        }
        // Wakes the waiting passes, as this ending may have been the one they were waiting for.
        changed_.notify_all();
        return result;
    }
    // Keeps the transcript phase out of the comparison, so that only the passes decide the result.
    bool supportsTranscripts() override { return false; }
    std::optional<QString> transcript(const QImage&, const ShouldStop&) override { return std::nullopt; }

    // The passes in the order they ended, those stopped, how many still run, and whether a pass waited
    // in vain for one listed before it.
    QStringList ended() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    QStringList stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    int running() const
    {
        std::lock_guard lock(mutex_);
        return running_;
    }
    bool timedOut() const { return timedOut_; }

private:
    Read read_;
    QStringList endOrder_;
    // Mutable so that the const getters can lock it too.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QStringList ended_;
    QStringList stopped_;
    int running_ = 0;
    // Atomic because it is read without the mutex.
    std::atomic<bool> timedOut_ = false;
};

TEST(OCRPipelineSideBySide, ChoosesWhatOnePassAfterTheOtherChooses)
{
    const QString jaEn = QStringLiteral("|Japanese + English accurate");
    const QString ui = QStringLiteral("|UI and code");
    const QString multi = QStringLiteral("|Auto multi-language accurate");
    const QString cjk = QStringLiteral("|CJK no correction");
    const QString prose = QStringLiteral("|English prose");
    const QString tiny = QStringLiteral("|Tiny text broad scan");
    // The fallback pairs that run, last to first.
    const QStringList fallbackBackwards = {sharpened + tiny, sharpened + multi, grey + cjk,   grey + jaEn,
                                           upscaled + ui,    upscaled + jaEn,   upscaled + multi, original + prose,
                                           original + cjk,   original + multi};
    // Doubtful on the original, so the fallback has to run. The grey copy's pass without
    // correction fails, to show that a failed pass leaves the same gap in the results of both
    // runs.
    const auto weakPrimary = [](const QString& key) -> std::optional<QList<TextObservation>> {
        if (key.startsWith(original))
            return lineOf("t1ny |ext", 0.5f);
        if (key.endsWith("CJK no correction"))
            return std::nullopt;
        // Both upscaled copies read as well: the earlier pair wins the tie.
        if (key.endsWith("Auto multi-language accurate"))
            return lineOf("tiny text read well", 0.6f);
        return lineOf("tiny text read", 0.6f);
    };
    std::atomic<bool> current = true;

    // Most of the rows force an order of ending that differs from the order of the table. A
    // pipeline that took whichever result came first would then choose differently from the serial
    // run.
    const struct {
        const char* name;
        OrderedRecognizer::Read read;
        QStringList endOrder;
        // The pair whose reading supersedes the snip.
        QString supersededBy;
    } cases[] = {
        {"an early stop on the first primary pass, which ends last",
         [](const QString&) { return std::optional(lineOf("The quick brown fox", 0.96f)); },
         {original + ui, original + jaEn}},
        {"an accepted primary result without early stop, first pass ending last",
         [](const QString& key) {
             return std::optional(lineOf(key.endsWith("UI and code") ? "The quick brown fox jumps|" : "The quick brown fox|",
                                         0.96f));
         },
         {original + ui, original + jaEn}},
        {"an early stop on the second primary pass",
         [](const QString& key) {
             return std::optional(key.endsWith("UI and code") ? lineOf("The quick brown fox", 0.97f) : lineOf("t1ny", 0.3f));
         },
         {original + ui, original + jaEn}},
        {"every fallback pair ending in reverse order", weakPrimary, QStringList{original + ui} + fallbackBackwards},
        {"the fallback pairs ending in table order", weakPrimary, {}},
        {"superseded midway through the fallback", weakPrimary, fallbackBackwards, upscaled + jaEn},
    };
    QThreadPool workers;
    // In the reverse order the first pair may end only after the nine others, so all ten must be
    // able to run at once. With fewer threads the waiting ones would fill the pool until their
    // deadline passed.
    workers.setMaxThreadCount(12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the script of the row so that one chosen pair supersedes the snip while it is
        // being read. Rows without such a pair leave the key empty, which no real key matches.
        const OrderedRecognizer::Read read = [&](const QString& key) {
            if (key == c.supersededBy)
                current = false;
            return c.read(key);
        };
        current = true;
        auto serialRecognizer = std::make_shared<OrderedRecognizer>(read, QStringList());
        const OCRPipeline::Outcome serial =
            OCRPipeline(serialRecognizer, [&] { return current.load(); }, nullptr).run(capture());
        // The serial run may have superseded the snip, so the flag is set again before the
        // parallel run starts.
        current = true;
        auto parallelRecognizer = std::make_shared<OrderedRecognizer>(read, c.endOrder);
        const OCRPipeline::Outcome parallel =
            OCRPipeline(parallelRecognizer, [&] { return current.load(); }, &workers).run(capture());

        EXPECT_EQ(parallel.abandoned, serial.abandoned);
        // An abandoned run delivers nothing: what it had read by then does not matter.
        if (!serial.abandoned) {
            // The whole list is compared, not just the best result. A pass that the serial run
            // would not have reached after an early stop must not appear, even if it had already
            // finished.
            EXPECT_EQ(parallel.results, serial.results);
            EXPECT_EQ(parallel.best, serial.best);
        }
        EXPECT_FALSE(parallelRecognizer->timedOut()) << "a pass waited for one that never ran";
        // The run has to wait for its passes before it returns, since they still use the
        // pipeline's and the test's data.
        EXPECT_EQ(parallelRecognizer->running(), 0) << "no pass of the snip still runs once it has ended";
        if (!c.supersededBy.isEmpty()) {
            EXPECT_TRUE(parallel.abandoned);
            // Passes that had not begun by then never reach the recognizer; those waiting in it are stopped.
            const QStringList ended = parallelRecognizer->ended();
            // Anything that ended after the superseding pair must have been stopped. Earlier
            // endings are not looked at, because they were read while the snip was still wanted.
            for (const QString& key : ended.mid(ended.indexOf(c.supersededBy) + 1))
                EXPECT_TRUE(parallelRecognizer->stopped().contains(key)) << qPrintable(key) << " read after the snip ended";
        }
    }
}

TEST(OCRPipelineSideBySide, ThePassesOfAPhaseRunAtTheSameTime)
{
    // Each primary pass ends only once the other has begun: one after the other they would never end.
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    bool together = true;
    auto recognizer = std::make_shared<platform::fake::FakeTextRecognizer>();
    recognizer->reader = [&](const QImage&, const TextRecognitionOptions&) {
        std::unique_lock lock(mutex);
        ++begun;
        changed.notify_all();
        // The wait comes first in the condition, so it is carried out even if another pass has
        // already failed. It lets go of the mutex meanwhile, which is what allows the other pass
        // to count itself in.
        together = changed.wait_for(lock, 10s, [&] { return begun >= 2; }) && together;
        // The symbol at the end prevents an early stop after the first pass, so both results are
        // kept.
        return std::optional(lineOf("The quick brown fox|", 0.96f));
    };
    QThreadPool readers;
    // Two threads are the least that can work here, as each pass blocks its own until the other
    // has begun.
    readers.setMaxThreadCount(2);
    // The pipeline below is given no pool of its own, so its passes have to find this one through
    // the recognizer.
    recognizer->readerThreads = &readers;
    const OCRPipeline::Outcome outcome = OCRPipeline(recognizer, [] { return true; }).run(capture());
    EXPECT_TRUE(together) << "the passes run on the recognizer's readers";
    EXPECT_EQ(outcome.results.size(), 2);
}

TEST(OCRPipelinePrepare, ThePrimaryPassesEnginesComeFirstAndEveryPassOnce)
{
    platform::fake::FakeTextRecognizer recognizer;
    OCRPipeline::prepare(recognizer);
    const QList<TextRecognitionOptions> prepared = recognizer.prepared();
    const QList<OCRPassConfig> primary = OCRPipeline::makePrimaryOCRPasses();
    ASSERT_EQ(prepared.size(), OCRPipeline::makeOCRPasses().size());
    // The primary passes must be prepared first and in their own order, since a run starts with
    // them.
    for (qsizetype index = 0; index < primary.size(); ++index)
        EXPECT_EQ(prepared[index], primary[index].recognition);
    // The primary passes are also part of the full list, so preparing both lists without care
    // would bring some twice.
    for (const OCRPassConfig& pass : OCRPipeline::makeOCRPasses())
        EXPECT_EQ(prepared.count(pass.recognition), 1) << qPrintable(pass.label);
}

TEST(OCRPipelineCleanText, TrimsAndKeepsAtMostOneBlankLine)
{
    // Leading and trailing spaces, tabs and line breaks go. Between lines, two line breaks stay as
    // they are, and three or five become two.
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
    // The original comes first although it was given last, so the result follows the pipeline's
    // preference and not the order of the input.
    EXPECT_EQ(labels(OCRPipeline::selectTranscriptVariants({{grey, image}, {upscaled, image}, {original, image}})),
              QStringList({original, upscaled}));
    // Without the original and the upscaled copy the first variant given is taken alone, and an
    // empty list gives an empty list.
    EXPECT_EQ(labels(OCRPipeline::selectTranscriptVariants({{grey, image}, {sharpened, image}})), QStringList{grey});
    EXPECT_TRUE(OCRPipeline::selectTranscriptVariants({}).isEmpty());
}

} // namespace
