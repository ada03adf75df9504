// The time from the capture's image to the delivered text: the captured PNG file read, decoded and
// redrawn, then the recognition passes, as a snip runs them off the main thread. For a typical snip
// (800 x 300) and a full screen (1280 x 800) of 13 px text, each warm (the recogniser's engines made)
// and cold (the first snip after the program starts, which makes them).
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"

#include "RenderedText.h"

#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

QByteArray capturedFile(const QSize& size)
{
    const renderedtext::Page page =
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 13, renderedtext::light, size);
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
    const QByteArray file = capturedFile(QSize(int(state.range(0)), int(state.range(1))));
    const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    snipText(recognizer, file);
    for (auto _ : state) {
        // A new image each time, as every snip brings one: nothing is read twice.
        benchmark::DoNotOptimize(snipText(recognizer, file));
    }
}
BENCHMARK(warmSnip)->Args({800, 300})->Args({1280, 800})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void coldSnip(benchmark::State& state)
{
    const QByteArray file = capturedFile(QSize(int(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
        benchmark::DoNotOptimize(snipText(recognizer, file));
    }
}
BENCHMARK(coldSnip)->Args({800, 300})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
