/*
 * Runs the recognizer on drawn images and checks what it reads and how it uses its engines and
 * threads. The helpers draw a short image with two lines and a tall one with fourteen, and most
 * tests pass one of them with English options to recognizeText, whose result is empty when the
 * reading was stopped or has no language. Later tests watch engineCount and maxReadingsAtOnce to
 * see engines shared, prepared, dropped after a quiet spell and capped. Work that ends in the
 * background is awaited by polling against a deadline.
 */
#include "platform/tesseract/TesseractRecognizer.h"

#include "support/DrawnText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <future>

using namespace std::chrono_literals;

using platform::TextObservation;
using platform::TextRecognitionOptions;
using platform::TextRecognizer;
using platform::tesseract::TesseractRecognizer;

namespace {

// Black text on white: a large line near the top and a small one near the bottom.
QImage twoLines()
{
    // The sizes differ by more than two to one, 40 px against 16 px, so that a minimum height can
    // drop one line and keep the other.
    QImage image = drawntext::ground(QSize(600, 160), Qt::white);
    drawntext::draw(image, 40, Qt::black, {{QPoint(20, 60), QStringLiteral("Hello Vendrigal")}});
    drawntext::draw(image, 16, Qt::black, {{QPoint(20, 130), QStringLiteral("a smaller second line")}});
    return image;
}

// Each line of the tall page has a word of its own, so a line that is missing, doubled or out of
// place shows up in the comparison.
const QStringList words = {QStringLiteral("alpha"),   QStringLiteral("bravo"),  QStringLiteral("charlie"),
                           QStringLiteral("delta"),   QStringLiteral("echo"),   QStringLiteral("foxtrot"),
                           QStringLiteral("golf"),    QStringLiteral("hotel"),  QStringLiteral("india"),
                           QStringLiteral("juliet"),  QStringLiteral("kilo"),   QStringLiteral("lima"),
                           QStringLiteral("mike"),    QStringLiteral("november")};
constexpr int tallPagePitch = 30;

// A line of words for each of `words`, one every tallPagePitch px: tall enough to be read in bands.
QImage tallPage(QColor ground = Qt::white, QColor ink = Qt::black)
{
    // Fourteen lines at 30 px and a margin of 20 make the page 440 px high.
    QImage image = drawntext::ground(QSize(700, 20 + int(words.size()) * tallPagePitch), ground);
    QList<drawntext::Placed> lines;
    for (int line = 0; line < words.size(); ++line)
        lines.append({QPoint(20, 10 + 18 + line * tallPagePitch),
                      QStringLiteral("the word %1 stands here").arg(words[line])});
    drawntext::draw(image, 18, ink, lines);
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
    // The second case shows the flip of y: a box 10 px high at the top of a 50 px image has its
    // lower edge at 1 - 10 / 50 = 0.8. An image without size gives an empty box.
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
    for (const auto& c : cases) {
        EXPECT_EQ(TextRecognizer::normalizedBox(c.pixels, c.image), c.box);
        // The empty box keeps nothing of the pixels it came from, so there is no way back from it.
        if (!c.image.isEmpty())
            EXPECT_EQ(TextRecognizer::pixelBox(c.box, c.image), c.pixels) << "and back";
    }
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
    // A box's y is its lower edge, since y goes up. The first line's lower edge must therefore lie
    // above the second line's upper edge, which is y plus height.
    EXPECT_GT(first.boundingBox.y(), second.boundingBox.y() + second.boundingBox.height()) << "y goes up";
    EXPECT_GT(first.boundingBox.y(), 0.5);
    EXPECT_GT(first.boundingBox.height(), 2 * second.boundingBox.height());
}

TEST(TesseractRecognizerTest, LowLinesAreDroppedByTheMinimumHeight)
{
    TesseractRecognizer recognizer;
    const QImage image = twoLines();
    TextRecognitionOptions options = english();
    // The same recognizer finds both lines without a minimum, so the line missing below is missing
    // because of the option alone.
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
    // The order asked for is kept, French adds nothing, and the repeated English counts once.
    // Japanese is expected only where its data is installed, so the test runs on machines with and
    // without it.
    EXPECT_EQ(recognizer.engineLanguages({"ja-JP", "en-US", "fr-FR", "en-US"}),
              japanese ? QStringList({"jpn", "eng"}) : QStringList{"eng"});

    TextRecognitionOptions unknown = english();
    unknown.languages = {QStringLiteral("xx-XX")};
    // The result is no list at all, which callers can tell apart from an empty list for an image
    // without text.
    EXPECT_FALSE(recognizer.recognizeText(twoLines(), unknown, {})) << "no language to read with";
    EXPECT_FALSE(recognizer.supportsTranscripts());
}

TEST(TesseractRecognizerTest, AStoppedRecognitionGivesNothing)
{
    TesseractRecognizer recognizer;
    // Covers both ways of reading: the low image, and the tall one that is read in bands.
    for (const QImage& image : {twoLines(), tallPage()}) {
        // The stop is asked for from the very first check. The reading after it uses the same
        // recognizer and image, so a stopped reading must not leave a result or an engine behind
        // that spoils the next one.
        EXPECT_FALSE(recognizer.recognizeText(image, english(), [] { return true; }));
        EXPECT_TRUE(recognizer.recognizeText(image, english(), [] { return false; })) << "the engines still work";
    }
}

TEST(TesseractRecognizerTest, ATallImageIsReadInBandsSideBySideItsLinesInPlace)
{
    TesseractRecognizer recognizer;
    const QImage image = tallPage();
    const std::optional<QList<TextObservation>> observations = recognizer.recognizeText(image, english(), {});
    ASSERT_TRUE(observations);
    ASSERT_EQ(observations->size(), words.size());
    for (qsizetype line = 0; line < words.size(); ++line) {
        const TextObservation& observation = observations->at(line);
        ASSERT_FALSE(observation.candidates.isEmpty());
        EXPECT_EQ(observation.candidates.first().text, QStringLiteral("the word %1 stands here").arg(words[line]));
        // Normalised boxes have y going up: the line's middle, measured from the image's top.
        const double middle = (1 - observation.boundingBox.center().y()) * image.height();
        EXPECT_NEAR(middle, 10 + 18 * 0.6 + double(line * tallPagePitch), tallPagePitch / 2.0) << "line " << line;
    }
    // The lower bound is capped by bandCount so that it also holds on a machine where only one
    // band is read at a time.
    EXPECT_GE(recognizer.maxReadingsAtOnce(), std::min(2, TesseractRecognizer::bandCount()))
        << "one reading takes free places";
    EXPECT_LE(recognizer.maxReadingsAtOnce(), TesseractRecognizer::bandCount()) << "and leaves the others";
}

TEST(TesseractRecognizerTest, TextOnADarkGroundReadsAsOnALightOne)
{
    TesseractRecognizer recognizer;
    // The same layout as the light page, only in other colours, so the two results can be compared
    // line by line. The tolerance of 0.01 below is 4.4 px of the 440.
    const QImage dark = tallPage(QColor(30, 30, 30), QColor(220, 220, 220));
    const std::optional<QList<TextObservation>> light = recognizer.recognizeText(tallPage(), english(), {});
    const std::optional<QList<TextObservation>> inverted = recognizer.recognizeText(dark, english(), {});
    ASSERT_TRUE(light);
    ASSERT_TRUE(inverted);
    ASSERT_EQ(inverted->size(), light->size());
    for (qsizetype line = 0; line < light->size(); ++line) {
        ASSERT_FALSE(inverted->at(line).candidates.isEmpty());
        EXPECT_EQ(inverted->at(line).candidates.first().text, light->at(line).candidates.first().text);
        EXPECT_NEAR(inverted->at(line).boundingBox.center().y(), light->at(line).boundingBox.center().y(), 0.01);
    }
    // A QImage shares its pixels between copies, so an inversion written into the shared data
    // would show here.
    EXPECT_EQ(dark.pixel(0, 0), QColor(30, 30, 30).rgb()) << "the caller's image is left as it was";
}

TEST(TesseractRecognizerTest, ReadingsAtTheSameTimeShareTheSameImagesAndTakeAnEngineEachOtherwise)
{
    TesseractRecognizer recognizer;
    const QImage image = twoLines();
    TextRecognitionOptions tall = english();
    tall.minimumTextHeight = 0.15f;
    // Two requests the engine cannot tell apart, at once: one reading, one engine.
    std::future<std::optional<QList<TextObservation>>> all =
        std::async(std::launch::async, [&] { return recognizer.recognizeText(image, english(), {}); });
    // The two requests differ only in the minimum height, and still each caller gets its own
    // selection of lines. One engine is expected whether the readings overlap or follow one
    // another, since an idle engine is used again.
    const std::optional<QList<TextObservation>> tallOnly = recognizer.recognizeText(image, tall, {});
    ASSERT_TRUE(all.get());
    ASSERT_TRUE(tallOnly);
    EXPECT_EQ(tallOnly->size(), 1);
    EXPECT_EQ(recognizer.engineCount(), 1);

    // Different images at once: an engine each, kept for later.
    QImage other = twoLines();
    // One changed pixel is enough to make this a different image, while the text to read stays the
    // same.
    other.setPixelColor(0, 0, Qt::black);
    std::future<std::optional<QList<TextObservation>>> first =
        std::async(std::launch::async, [&] { return recognizer.recognizeText(other, english(), {}); });
    QImage third = twoLines();
    third.setPixelColor(1, 0, Qt::black);
    std::future<std::optional<QList<TextObservation>>> second =
        std::async(std::launch::async, [&] { return recognizer.recognizeText(third, english(), {}); });
    ASSERT_TRUE(first.get());
    ASSERT_TRUE(second.get());
    // An upper bound and not an exact count: nothing forces the two readings to overlap, and if
    // one ends before the other starts, a single engine serves both.
    EXPECT_LE(recognizer.engineCount(), 2);
    const int engines = recognizer.engineCount();
    // The flipped image is new to the recognizer, so it has to be read. Only the engine count
    // matters here, not the text found.
    EXPECT_TRUE(recognizer.recognizeText(twoLines().mirrored(), english(), {}));
    EXPECT_EQ(recognizer.engineCount(), engines) << "an idle engine is used again";
}

TEST(TesseractRecognizerTest, PrepareMakesTheEnginesAhead)
{
    TesseractRecognizer recognizer;
    TextRecognitionOptions words = english();
    words.usesLanguageCorrection = false;
    words.customWords = {QStringLiteral("Vendrigal")};
    TextRecognitionOptions tall = english();
    tall.minimumTextHeight = 0.1f;
    TextRecognitionOptions unknown = english();
    unknown.languages = {QStringLiteral("xx-XX")};
    // Four sets of options, two engines: the minimum height does not set an engine apart, so
    // `tall` shares the one of english(), and the unknown language makes none.
    recognizer.prepare({english(), words, tall, unknown});
    const QDeadlineTimer deadline(30s);
    // The engines may appear after prepare has returned, so the count is polled, with a deadline
    // that turns a hang into a failure.
    while (recognizer.engineCount() < 2 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_EQ(recognizer.engineCount(), 2) << "one per combination of languages, dictionary and words";
    EXPECT_TRUE(recognizer.recognizeText(twoLines(), words, {}));
    EXPECT_EQ(recognizer.engineCount(), 2) << "the prepared engine reads";
}

// The threads of this process now.
int processThreads()
{
    // Linux keeps one directory per thread of the process here.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(TesseractRecognizerTest, ReadingsSideBySideNeverOutnumberTheCores)
{
    const int cores = QThread::idealThreadCount();
    TesseractRecognizer recognizer;
    // On a single core the bound is still 1, as there must be a reader at all.
    ASSERT_LE(TesseractRecognizer::readerCount(), std::max(1, cores - 1)) << "a core is left for the desktop";
    // Taken after the recognizer is made and before its first reading, so that the difference
    // below shows the threads that reading adds.
    const int threadsBefore = processThreads();
    // Passes on the readers, as a snip runs them, and readings asked for on threads of their own; every
    // image is a new one, so that none is shared.
    QList<QFuture<bool>> passes;
    // Sixteen passes on the readers and four callers from outside ask for twenty readings, so that
    // callers beyond the pool also have to keep to the limit.
    for (int pass = 0; pass < 16; ++pass)
        passes.append(QtConcurrent::run(recognizer.readers(), [&recognizer] {
            return recognizer.recognizeText(twoLines(), english(), {}).has_value();
        }));
    std::vector<std::future<bool>> outsiders;
    for (int caller = 0; caller < 4; ++caller)
        outsiders.push_back(std::async(std::launch::async, [&recognizer] {
            return recognizer.recognizeText(twoLines(), english(), {}).has_value();
        }));
    for (QFuture<bool>& pass : passes)
        EXPECT_TRUE(pass.result());
    // Waiting for these futures also ends the threads that std::async started, so they do not
    // count in the thread check below.
    for (std::future<bool>& outsider : outsiders)
        EXPECT_TRUE(outsider.get());

    EXPECT_LE(recognizer.maxReadingsAtOnce(), TesseractRecognizer::readerCount());
    EXPECT_LE(recognizer.maxReadingsAtOnce(), cores);
    EXPECT_GE(recognizer.maxReadingsAtOnce(), std::min(2, TesseractRecognizer::readerCount())) << "side by side";
    // Threads the recognition library would start for a reading (three more for each) stay with the thread
    // that started them.
    EXPECT_LE(processThreads() - threadsBefore, 2 * TesseractRecognizer::readerCount())
        << "the only threads are the readers and the places that read their bands";
}

TEST(TesseractRecognizerTest, EnginesGoAfterAQuietSpellAndAreMadeAgainWhenNeeded)
{
    // A quiet spell of two seconds is short enough to wait for and long enough for the first look
    // at the count to find the engine still there.
    TesseractRecognizer recognizer(QString(), 2s);
    // Waits until the count is as given or 30 seconds have passed, then compares once more, so
    // that running out of time gives false.
    const auto countBecomes = [&recognizer](int count) {
        const QDeadlineTimer deadline(30s);
        while (recognizer.engineCount() != count && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        return recognizer.engineCount() == count;
    };
    ASSERT_TRUE(recognizer.recognizeText(twoLines(), english(), {}));
    EXPECT_EQ(recognizer.engineCount(), 1) << "kept warm for the next reading";
    EXPECT_TRUE(countBecomes(0)) << "gone after the quiet spell";
    const std::optional<QList<TextObservation>> again = recognizer.recognizeText(twoLines(), english(), {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 2);
    EXPECT_EQ(recognizer.engineCount(), 1);
    // The engine has to be gone before prepare is called, or the count of 1 below could be the old
    // engine still waiting.
    EXPECT_TRUE(countBecomes(0));
    recognizer.prepare({english()});
    EXPECT_TRUE(countBecomes(1)) << "made ahead again once gone";
}

TEST(TesseractRecognizerTest, UnusedEnginesBeyondTheCapGo)
{
    TesseractRecognizer recognizer;
    // Custom words set engines apart, and the loop runs once more than the cap allows (`<=`), so
    // at the end one engine must have gone.
    for (int combination = 0; combination <= TesseractRecognizer::maxKeptEngines; ++combination) {
        TextRecognitionOptions options = english();
        options.customWords = {QStringLiteral("Vendrigal%1").arg(combination)};
        ASSERT_TRUE(recognizer.recognizeText(twoLines(), options, {}));
    }
    EXPECT_EQ(recognizer.engineCount(), TesseractRecognizer::maxKeptEngines);
}

} // namespace
