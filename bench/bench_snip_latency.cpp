// The time from the capture's image to the delivered text: the captured PNG file read, decoded and
// redrawn, then the recognition passes, as a snip runs them off the main thread. For a typical snip
// (800 x 300 and 800 x 400 at 11 and 13 px), a page of 9 px text that needs the fallback passes, and a full
// screen (1280 x 800) of 13 px text, each warm (the recogniser's engines made); then the first snip after
// the program starts, cold (its engines made by the snip) and prepared (made while the user drew the
// region, as the program does).
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"

#include "RenderedText.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QByteArray capturedFile(const QSize& size, int pixelSize)
{
    const renderedtext::Page page =
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, pixelSize, renderedtext::light, size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.image.save(&buffer, "PNG");
    return bytes;
}

QString snipText(const std::shared_ptr<platform::TextRecognizer>& recognizer, const QByteArray& file)
{
    const QImage image = std::get<QImage>(OCRImageVariants::materializedImageCopy(QImage::fromData(file)));
    const OCRPipeline::Outcome outcome = OCRPipeline(recognizer, [] { return true; }).run(image);
    return outcome.best ? outcome.best->cleanedText : QString();
}

void warmSnip(benchmark::State& state)
{
    const QByteArray file = capturedFile(QSize(int(state.range(0)), int(state.range(1))), int(state.range(2)));
    const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    snipText(recognizer, file);
    for (auto _ : state) {
        // A new image each time, as every snip brings one: nothing is read twice.
        benchmark::DoNotOptimize(snipText(recognizer, file));
    }
}
BENCHMARK(warmSnip)
    ->ArgNames({"width", "height", "px"})
    ->Args({800, 300, 13})
    ->Args({800, 400, 11})
    ->Args({800, 400, 9})
    ->Args({1280, 800, 13})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void coldSnip(benchmark::State& state)
{
    const QByteArray file = capturedFile(QSize(800, 300), 13);
    for (auto _ : state) {
        const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
        benchmark::DoNotOptimize(snipText(recognizer, file));
    }
}
BENCHMARK(coldSnip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void preparedSnip(benchmark::State& state)
{
    const QByteArray file = capturedFile(QSize(800, 300), 13);
    for (auto _ : state) {
        state.PauseTiming();
        const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
        OCRPipeline::prepare(*recognizer);
        // The user draws the region meanwhile; the engines are ready long before a region is drawn.
        const QDeadlineTimer deadline(10000);
        while (recognizer->engineCount() < 2 && !deadline.hasExpired())
            QThread::msleep(5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(snipText(recognizer, file));
    }
}
BENCHMARK(preparedSnip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
