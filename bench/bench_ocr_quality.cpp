// Character error rates and times of the snip recognition beside the plain `tesseract` command, on licence
// texts the system ships, rendered at 8 to 26 px in several faces, weights and contrasts, and on a page of
// two columns. For every page it prints the pipeline's time and rate, the command's time with its own
// threads and with one thread (OMP_THREAD_LIMIT=1), the command's rate, and the winning pass.
// --texts prints the reference and both texts; --only NAME limits the run to the pages whose name holds it;
// --sizes 10,12 renders the pages at other pixel sizes. --acceptance reads a larger grid (every face,
// weight and contrast at every size) and prints, per page, what the primary phase would deliver (its
// confidence, score, length, suspicious share, which acceptance rule takes it, its error rate) beside the
// error rates of the fallback's choice and of the best pass, over the variants read with the dictionary:
// the figures the acceptance floors are set from.
//   bench_ocr_quality [--texts] [--only NAME] [--sizes N,N,...] [--keep DIR] [--acceptance]
#include "common/GraphemeText.h"
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPassBatch.h"
#include "snip/OCRPipeline.h"
#include "snip/OCRScoring.h"
#include "snip/OCRTextStatistics.h"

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

struct CommandReading {
    QString text;
    double seconds = 0;
};

// The command's reading of the file; with `oneThread`, without its helper threads.
CommandReading commandReading(const QString& path, bool oneThread)
{
    QProcess tesseract;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (oneThread)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    tesseract.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
    if (!tesseract.waitForFinished(120000))
        return {};
    return {QString::fromUtf8(tesseract.readAllStandardOutput()), double(timer.elapsed()) / 1000.0};
}

QString passName(const OCRPassResult& result)
{
    return result.sourceLabel + u'|' + result.config.label;
}

// Which acceptance rule takes the result, in their order; 0 when none does.
int acceptingRule(const OCRPassResult& result)
{
    const QString& text = result.cleanedText;
    const double suspicious = OCRTextStatistics::suspiciousSymbolRatio(text);
    if (!OCRScoring::shouldAcceptPrimaryResult(result))
        return 0;
    const float confidence = result.averageConfidence;
    const double score = OCRScoring::scorePassResult(result);
    const double length = double(GraphemeText::count(text));
    if (confidence >= OCRScoring::acceptFloors.confident && score >= 6)
        return 1;
    if (suspicious <= 0.04 && confidence >= OCRScoring::acceptFloors.longText && length >= 80)
        return 2;
    if (confidence >= OCRScoring::acceptFloors.shortText && length <= 12 && score >= 4)
        return 3;
    return 4;
}

// Every primary pass and fallback pair on the page, side by side: what the primary phase would deliver
// and what the best of all passes reads.
void printAcceptance(const std::shared_ptr<platform::TextRecognizer>& recognizer, const Page& page,
                     const QImage& image)
{
    const QList<OCRImageVariant> variants = OCRImageVariants::makeOCRImageVariants(image);
    QList<OCRWorkItem> items;
    for (const OCRPassConfig& config : OCRPipeline::makePrimaryOCRPasses())
        items.append({variants.first(), config});
    // The fallback pairs read with the dictionary: those that win on pages of prose (the others mostly
    // read the same and cost twice the time).
    for (const OCRWorkItem& item : OCRPipeline::makeFallbackOCRWorkItems(variants)) {
        const bool dictionary = item.config.recognition.usesLanguageCorrection;
        if (dictionary && !items.contains(item))
            items.append(item);
    }
    OCRPassBatch batch(
        recognizer->readers(),
        [recognizer](const OCRWorkItem& item, const OCRPassBatch::ShouldStop& shouldStop) {
            return OCRPipeline::runTextPass(*recognizer, item, shouldStop);
        },
        nullptr);
    for (const OCRWorkItem& item : items)
        batch.add(item);
    QList<OCRPassResult> primary;
    QList<OCRPassResult> all;
    bool primaryEnded = false;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const std::optional<OCRPassResult> result = batch.take(index);
        if (!result)
            continue;
        all.append(*result);
        if (index < 2 && !primaryEnded) {
            primary.append(*result);
            primaryEnded = OCRScoring::passesEarlyStop(*OCRScoring::selectBestOCRResult(primary));
        }
    }
    const std::optional<OCRPassResult> first = OCRScoring::selectBestOCRResult(primary);
    const std::optional<OCRPassResult> best = OCRScoring::selectBestOCRResult(all);
    double bestRate = 100;
    QString bestName;
    for (const OCRPassResult& result : all) {
        const double rate = errorRate(result.cleanedText, page.reference);
        if (rate < bestRate) {
            bestRate = rate;
            bestName = passName(result);
        }
    }
    if (!first || !best)
        return;
    std::printf("%-44s conf %.3f score %6.2f len %5lld S %.3f rule %d primary %6.2f%% fallback %6.2f%% "
                "best-pass %6.2f%% %s\n",
                qPrintable(page.name), double(first->averageConfidence), OCRScoring::scorePassResult(*first),
                qlonglong(first->cleanedText.size()), OCRTextStatistics::suspiciousSymbolRatio(first->cleanedText),
                acceptingRule(*first), errorRate(first->cleanedText, page.reference),
                errorRate(best->cleanedText, page.reference), bestRate, qPrintable(bestName));
    std::fflush(stdout);
}

QList<Page> pageSet(const QList<int>& sizes, bool grid)
{
    const QString licences[] = {QStringLiteral("Apache-2.0"), QStringLiteral("MPL-2.0"), QStringLiteral("GPL-3"),
                                QStringLiteral("LGPL-2.1"), QStringLiteral("Artistic")};
    const qsizetype faceCount = std::size(faces);
    const qsizetype paletteCount = std::size(palettes);
    QList<Page> pages;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        if (grid) {
            for (qsizetype f = 0; f < faceCount; ++f) {
                for (qsizetype p = 0; p < paletteCount; ++p)
                    pages.append(textPage(licences[(i + f + p) % 5], 2 + int(p), sizes[i], palettes[p],
                                          QSize(800, 400), faces[f]));
            }
            continue;
        }
        // Four pages a size, each in another face and contrast.
        for (qsizetype k = 0; k < 4; ++k)
            pages.append(textPage(licences[(i + k) % 5], 2 + int(k % 2), sizes[i], palettes[k % paletteCount],
                                  QSize(800, 400), faces[(2 * i + k) % faceCount]));
    }
    if (!grid)
        pages.append(twoColumnPage());
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool acceptance = arguments.contains(QStringLiteral("--acceptance"));
    const bool texts = arguments.contains(QStringLiteral("--texts"));
    const qsizetype onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 ? arguments.value(onlyAt + 1) : QString();
    QTemporaryDir scratch;
    const qsizetype keepAt = arguments.indexOf(QStringLiteral("--keep"));
    const QString folder = keepAt > 0 ? arguments.value(keepAt + 1) : scratch.path();
    QDir().mkpath(folder);

    QList<int> sizes = acceptance ? QList<int>{9, 10, 11, 12, 13, 16} : QList<int>{8, 9, 11, 13, 16, 26};
    const qsizetype sizesAt = arguments.indexOf(QStringLiteral("--sizes"));
    if (sizesAt > 0) {
        sizes.clear();
        for (const QString& size : arguments.value(sizesAt + 1).split(u','))
            sizes.append(size.toInt());
    }
    const QList<Page> pages = pageSet(sizes, acceptance);

    auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    // Engines made ahead, as the program makes them while the user draws the region.
    OCRPipeline::prepare(*recognizer);
    if (!acceptance)
        std::printf("%-44s %9s %9s %9s %9s %9s  %s\n", "page", "pipeline", "command", "1 thread", "pipe CER",
                    "cmd CER", "winner");
    double worstGap = -100;
    double worstRatio = 0;
    for (const Page& page : pages) {
        if (!page.name.contains(only))
            continue;
        const QString path = folder + u'/' + QString(page.name).replace(u' ', u'-') + QStringLiteral(".png");
        page.image.save(path);
        const QImage loaded(path);
        const QImage image = std::get<QImage>(OCRImageVariants::materializedImageCopy(loaded));
        if (acceptance) {
            printAcceptance(recognizer, page, image);
            continue;
        }

        QElapsedTimer timer;
        timer.start();
        OCRPipeline pipeline(recognizer, [] { return true; });
        const OCRPipeline::Outcome outcome = pipeline.run(image);
        const double seconds = double(timer.elapsed()) / 1000.0;
        const double pipelineRate = errorRate(outcome.best ? outcome.best->cleanedText : QString(), page.reference);
        const CommandReading command = commandReading(path, false);
        const CommandReading oneThread = commandReading(path, true);
        const double commandRate = errorRate(command.text, page.reference);
        worstGap = std::max(worstGap, pipelineRate - commandRate);
        if (command.seconds > 0)
            worstRatio = std::max(worstRatio, seconds / command.seconds);
        const QString winner = outcome.best ? passName(*outcome.best)
                                                  + QStringLiteral(" (conf %1, %2 passes)")
                                                        .arg(double(outcome.best->averageConfidence), 0, 'f', 3)
                                                        .arg(outcome.results.size())
                                            : QStringLiteral("none");
        std::printf("%-44s %8.2fs %8.2fs %8.2fs %8.2f%% %8.2f%%  %s\n", qPrintable(page.name), seconds,
                    command.seconds, oneThread.seconds, pipelineRate, commandRate, qPrintable(winner));
        if (texts)
            std::printf("--- reference\n%s\n--- pipeline\n%s\n--- command\n%s\n---\n", qPrintable(page.reference),
                        qPrintable(outcome.best ? outcome.best->cleanedText : QString()), qPrintable(command.text));
        std::fflush(stdout);
    }
    if (!acceptance) {
        std::printf("largest gap, pipeline minus command: %+.2f points\n", worstGap);
        std::printf("largest time ratio, pipeline over command: %.2f\n", worstRatio);
    }
    return 0;
}
