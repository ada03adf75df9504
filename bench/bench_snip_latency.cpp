// The time from the capture's image to the delivered text: the captured PNG file read, decoded and
// redrawn, then the recognition passes, as a snip runs them off the main thread. For a typical snip
// (800 x 300 and 800 x 400 at 11 and 13 px), a page of 9 px text that needs the fallback passes, and a full
// screen (1280 x 800) of 13 px text, each warm (the recogniser's engines made); then the first snip after
// the program starts, cold (its engines made by the snip) and prepared (made while the user drew the
// region, as the program does). Every figure is taken twice: on the machine as it is, and with
// `stress-ng --cpu <cores>` beside it (only the first when stress-ng is missing); then the warm snips'
// times against the aims (SnipAims.h), beside the one-thread `tesseract` command on the same image.
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"

#include "CpuStress.h"
#include "RenderedText.h"
#include "SnipAims.h"
#include "TesseractCommand.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// Keeps each benchmark's mean real time, in seconds, beside printing it.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            if (!times.count(name))
                names.push_back(name);
            times[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    std::vector<std::string> names;
    std::map<std::string, double> times;
};

// The value of `key:` in a benchmark's name, as warmSnip/width:800/height:400/px:9 has them; 0 when none.
int argument(const std::string& name, const std::string& key)
{
    const std::size_t at = name.find('/' + key + ':');
    return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + key.size() + 2);
}

// The one-thread command's time on a warm snip's image: the middle one of three readings.
double oneThreadCommandSeconds(const std::string& name, const QString& folder)
{
    const QString path = folder + QStringLiteral("/%1.png").arg(QString::fromStdString(name).replace(u'/', u'-'));
    QFile file(path);
    const QByteArray bytes =
        capturedFile(QSize(argument(name, "width"), argument(name, "height")), argument(name, "px"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i)
        seconds.push_back(tesseractcommand::read(path, true).seconds);
    std::sort(seconds.begin(), seconds.end());
    return seconds[1];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int cores = QThread::idealThreadCount();
    std::printf("on the machine as it is\n");
    TimesReporter idle;
    benchmark::RunSpecifiedBenchmarks(&idle);
    QString error;
    TimesReporter loaded;
    if (std::unique_ptr<cpustress::CpuStress> stress = cpustress::CpuStress::start(cores, error)) {
        std::printf("\nwith stress-ng --cpu %d beside\n", cores);
        benchmark::RunSpecifiedBenchmarks(&loaded);
        stress->stop();
    } else {
        std::printf("\nno figures under load: %s\n", qPrintable(error));
    }
    benchmark::Shutdown();

    QTemporaryDir folder;
    snipaims::printAimHeader();
    for (const std::string& name : idle.names) {
        const double seconds = idle.times[name];
        const bool hasLoaded = loaded.times.count(name) > 0;
        // The aims on the machine as it is hold for warm snips; the first snip's are its own.
        std::optional<double> aim;
        if (name.rfind("warmSnip", 0) == 0)
            aim = snipaims::idleAim(argument(name, "px"), oneThreadCommandSeconds(name, folder.path()));
        // Without the run's settings ("/iterations:5/real_time").
        const std::string page = name.substr(0, name.find("/iterations:"));
        snipaims::printAimRow(page.c_str(), seconds, hasLoaded ? loaded.times[name] : 0, aim, hasLoaded);
    }
    return 0;
}
