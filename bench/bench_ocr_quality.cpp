// Character error rates of the snip recognition beside the plain `tesseract` command, on licence texts
// the system ships, rendered with the system's fonts at several sizes, light and dark, and on a page of
// two columns. For every page it prints both rates, the winning pass and the time taken; with
// --all-passes it also runs every pass on every variant and prints each one's confidence, score,
// early-stop and acceptance decisions and error rate, to judge the thresholds on this engine.
// --texts prints the reference and both texts; --only NAME limits the run to the pages whose name holds it;
// --sizes 10,12 renders the single-column pages at other pixel sizes.
//   bench_ocr_quality [--all-passes] [--texts] [--only NAME] [--sizes N,N,...] [--keep DIR]
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"
#include "snip/OCRScoring.h"

#include "RenderedText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace renderedtext;

int editDistance(const QString& a, const QString& b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Character error rate in percent, white space runs counting as one space.
double errorRate(const QString& text, const QString& reference)
{
    const QString hypothesis = text.simplified();
    const QString expected = reference.simplified();
    return expected.isEmpty() ? 0 : 100.0 * editDistance(hypothesis, expected) / double(expected.size());
}

QString commandText(const QString& path)
{
    QProcess tesseract;
    // The same reading on one thread: spinning helper threads make a busy machine crawl.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tesseract.setProcessEnvironment(environment);
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
    if (!tesseract.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

void printAllPasses(const std::shared_ptr<platform::TextRecognizer>& recognizer, const QImage& image,
                    const QString& reference)
{
    OCRPipeline pipeline(recognizer, [] { return true; });
    QList<OCRWorkItem> items;
    const QList<OCRImageVariant> variants = OCRImageVariants::makeOCRImageVariants(image);
    for (const OCRImageVariant& variant : variants) {
        for (const OCRPassConfig& config : OCRPipeline::makeOCRPasses())
            items.append({variant, config});
    }
    for (const OCRWorkItem& item : items) {
        const std::optional<OCRPassResult> result = pipeline.runTextPass(item.variant, item.config);
        if (!result) {
            std::printf("      %-52s failed\n", qPrintable(item.key()));
            continue;
        }
        std::printf("      %-52s conf %.3f  score %6.2f  early %d  accept %d  transcript %d  CER %6.2f\n",
                    qPrintable(item.key()), double(result->averageConfidence), OCRScoring::scorePassResult(*result),
                    OCRScoring::passesEarlyStop(*result), OCRScoring::shouldAcceptPrimaryResult(*result),
                    OCRScoring::shouldRunTranscriptFallback(*result), errorRate(result->cleanedText, reference));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool allPasses = arguments.contains(QStringLiteral("--all-passes"));
    const bool texts = arguments.contains(QStringLiteral("--texts"));
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    QTemporaryDir scratch;
    const qsizetype keepAt = arguments.indexOf(QStringLiteral("--keep"));
    const QString folder = keepAt > 0 ? arguments.value(keepAt + 1) : scratch.path();
    QDir().mkpath(folder);

    QList<Page> pages;
    const QString licences[] = {QStringLiteral("Apache-2.0"), QStringLiteral("MPL-2.0"), QStringLiteral("GPL-3"),
                                QStringLiteral("LGPL-2.1"), QStringLiteral("Artistic")};
    QList<int> sizes = {9, 11, 13, 16, 26};
    const qsizetype sizesAt = arguments.indexOf(QStringLiteral("--sizes"));
    if (sizesAt > 0) {
        sizes.clear();
        for (const QString& size : arguments.value(sizesAt + 1).split(u','))
            sizes.append(size.toInt());
    }
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        pages.append(textPage(licences[i % 5], 2, sizes[i], light));
        pages.append(textPage(licences[(i + 2) % 5], 3, sizes[i], dark));
    }
    pages.append(twoColumnPage());

    auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    std::printf("%-32s %10s %10s %8s  %s\n", "page", "pipeline", "command", "seconds", "winner");
    double worstGap = -100;
    for (const Page& page : pages) {
        if (!page.name.contains(only))
            continue;
        const QString path = folder + u'/' + QString(page.name).replace(u' ', u'-') + QStringLiteral(".png");
        page.image.save(path);
        const QImage loaded(path);
        const QImage image = std::get<QImage>(OCRImageVariants::materializedImageCopy(loaded));

        QElapsedTimer timer;
        timer.start();
        OCRPipeline pipeline(recognizer, [] { return true; });
        const OCRPipeline::Outcome outcome = pipeline.run(image);
        const double seconds = double(timer.elapsed()) / 1000.0;
        const double pipelineRate = errorRate(outcome.best ? outcome.best->cleanedText : QString(), page.reference);
        const QString command = commandText(path);
        const double commandRate = errorRate(command, page.reference);
        worstGap = std::max(worstGap, pipelineRate - commandRate);
        const QString winner = outcome.best ? outcome.best->sourceLabel + u'|' + outcome.best->config.label
                                                  + QStringLiteral(" (conf %1, %2 passes)")
                                                        .arg(double(outcome.best->averageConfidence), 0, 'f', 3)
                                                        .arg(outcome.results.size())
                                            : QStringLiteral("none");
        std::printf("%-32s %9.2f%% %9.2f%% %8.2f  %s\n", qPrintable(page.name), pipelineRate, commandRate, seconds,
                    qPrintable(winner));
        if (texts)
            std::printf("--- reference\n%s\n--- pipeline\n%s\n--- command\n%s\n---\n", qPrintable(page.reference),
                        qPrintable(outcome.best ? outcome.best->cleanedText : QString()), qPrintable(command));
        std::fflush(stdout);
        if (allPasses)
            printAllPasses(recognizer, image, page.reference);
    }
    std::printf("largest gap, pipeline minus command: %+.2f points\n", worstGap);
    return 0;
}
