// Character error rates and times of the snip recognition beside the plain `tesseract` command, on licence
// texts the system ships, rendered at 8 to 26 px in several faces, weights and contrasts, and on a page of
// two columns. For every page it prints the pipeline's time (the median of three readings) and rate, the
// command's time with its own threads and with one thread (OMP_THREAD_LIMIT=1), the one-thread command's
// rate, and the winning pass: once on the machine as it is and once with `stress-ng --cpu <cores>` beside
// it (only the first when stress-ng is missing; there the command with its own threads is left out, they
// wait on each other for minutes), then each page's times against the aims (SnipAims.h).
// --texts prints the reference and both texts; --only NAME limits the run to the pages whose name holds it;
// --sizes 10,12 renders the pages at other pixel sizes. --acceptance reads a larger grid (every face,
// weight and contrast at every size from 8 to 26 px, each as a page, a line and a word or two) and prints,
// per page, what the primary phase would deliver (its confidence, score, length, suspicious share, share of
// the ink outside its lines, which acceptance rule takes it, its error rate) beside the error rates of the
// fallback's choice and of the best pass, over the variants read with the dictionary, and how far the two
// primary passes' texts lie apart; then, for each rule, how many readings it would take at each confidence
// floor and how many of them wrongly: the figures the acceptance floors are set from.
//   bench_ocr_quality [--texts] [--only NAME] [--sizes N,N,...] [--keep DIR] [--acceptance]
#include "common/GraphemeText.h"
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPassBatch.h"
#include "snip/OCRPipeline.h"
#include "snip/OCRScoring.h"
#include "snip/OCRTextStatistics.h"

#include "CpuStress.h"
#include "RenderedText.h"
#include "SnipAims.h"
#include "TesseractCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <vector>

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

QString passName(const OCRPassResult& result)
{
    return result.sourceLabel + u'|' + result.config.label;
}

// What the primary phase would deliver on a page beside what the fallback would.
struct AcceptanceReading {
    OCRPassResult primary;
    int primaryErrors = 0;
    int fallbackErrors = 0;
    qsizetype referenceLength = 0;

    // Accepting it loses text the fallback reads: at least one error more, and more than one in 100
    // characters (a line or a word loses at its first error, a page of 2,000 characters at its 21st).
    bool wrongToAccept() const
    {
        const int extra = primaryErrors - fallbackErrors;
        return extra >= 1 && double(extra) > 0.01 * double(referenceLength);
    }
};

int errorCount(const QString& text, const QString& reference)
{
    return editDistance(text.simplified(), reference.simplified());
}

// Every primary pass and fallback pair on the page, side by side: what the primary phase would deliver
// and what the best of all passes reads.
std::optional<AcceptanceReading> readForAcceptance(const std::shared_ptr<platform::TextRecognizer>& recognizer,
                                                   QThreadPool& workers, const Page& page, const QImage& image)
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
        &workers,
        [recognizer](const OCRWorkItem& item, const OCRPassBatch::ShouldStop& shouldStop) {
            return OCRPipeline::runTextPass(*recognizer, item, shouldStop, true);
        },
        nullptr);
    for (const OCRWorkItem& item : items)
        batch.add(item);
    QList<OCRPassResult> primary;
    QList<OCRPassResult> bothPrimary;
    QList<OCRPassResult> all;
    bool primaryEnded = false;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const std::optional<OCRPassResult> result = batch.take(index);
        if (!result)
            continue;
        all.append(*result);
        if (index < 2)
            bothPrimary.append(*result);
        if (index < 2 && !primaryEnded) {
            primary.append(*result);
            primaryEnded = OCRScoring::passesEarlyStop(*OCRScoring::selectBestOCRResult(primary));
        }
    }
    const std::optional<OCRPassResult> first = OCRScoring::selectBestOCRResult(primary);
    const std::optional<OCRPassResult> best = OCRScoring::selectBestOCRResult(all);
    if (!first || !best)
        return std::nullopt;
    double bestRate = 100;
    QString bestName;
    for (const OCRPassResult& result : all) {
        const double rate = errorRate(result.cleanedText, page.reference);
        if (rate < bestRate) {
            bestRate = rate;
            bestName = passName(result);
        }
    }
    const AcceptanceReading reading{*first, errorCount(first->cleanedText, page.reference),
                                    errorCount(best->cleanedText, page.reference), page.reference.simplified().size()};
    const std::optional<OCRScoring::AcceptRule> rule = OCRScoring::acceptingRule(*first);
    std::printf("%-52s conf %.3f score %6.2f len %5lld S %.3f ink %.4f %-13s primary %6.2f%% fallback %6.2f%% "
                "best-pass %6.2f%% %s%s\n",
                qPrintable(page.name), double(first->averageConfidence), OCRScoring::scorePassResult(*first),
                qlonglong(first->cleanedText.size()), OCRTextStatistics::suspiciousSymbolRatio(first->cleanedText),
                double(first->uncoveredInk.value_or(0)),
                rule ? qPrintable(OCRScoring::ruleName(*rule)) : "-", errorRate(first->cleanedText, page.reference),
                errorRate(best->cleanedText, page.reference), bestRate, qPrintable(bestName),
                reading.wrongToAccept() ? " WRONG TO ACCEPT" : "");
    // How far the two primary passes agree (edit distance over the longer text), and whether the first
    // alone ended the primary phase.
    if (bothPrimary.size() == 2) {
        const QString a = bothPrimary[0].cleanedText.simplified();
        const QString b = bothPrimary[1].cleanedText.simplified();
        const double apart = double(editDistance(a, b)) / double(std::max<qsizetype>(1, std::max(a.size(), b.size())));
        std::printf("  passes conf %.3f %.3f apart %.4f first-ends %d errors %d fallback-errors %d reference %lld "
                    "graphemes %.0f\n",
                    double(bothPrimary[0].averageConfidence), double(bothPrimary[1].averageConfidence), apart,
                    primary.size() == 1 ? 1 : 0, reading.primaryErrors, reading.fallbackErrors,
                    qlonglong(reading.referenceLength), double(GraphemeText::count(first->cleanedText)));
    }
    std::fflush(stdout);
    return reading;
}

// For each rule, over the readings its other conditions admit: the highest confidence of a reading it
// would be wrong to accept, and at each floor from 0.80 on how many readings it takes, right and wrong.
void printRuleFloors(const QList<AcceptanceReading>& readings)
{
    using Rule = OCRScoring::AcceptRule;
    std::printf("\nreadings: %lld; wrong to accept: a primary reading with at least one error more than the "
                "fallback's choice, and more than one in 100 characters\n",
                qlonglong(readings.size()));
    for (const Rule rule : {Rule::confident, Rule::completeText, Rule::shortText}) {
        QList<const AcceptanceReading*> admitted;
        float worstWrong = 0;
        for (const AcceptanceReading& reading : readings) {
            if (OCRScoring::mayAccept(reading.primary) && OCRScoring::meetsRule(rule, reading.primary, 0)) {
                admitted.append(&reading);
                if (reading.wrongToAccept())
                    worstWrong = std::max(worstWrong, reading.primary.averageConfidence);
            }
        }
        // What the rule takes at its floor that no other rule takes: what it is needed for.
        int aloneRight = 0;
        int aloneWrong = 0;
        for (const AcceptanceReading* reading : admitted) {
            bool alone = OCRScoring::meetsRule(rule, reading->primary);
            for (const Rule other : {Rule::confident, Rule::completeText, Rule::shortText})
                alone = alone && (other == rule || !OCRScoring::meetsRule(other, reading->primary));
            if (alone)
                ++(reading->wrongToAccept() ? aloneWrong : aloneRight);
        }
        std::printf("rule %-10s floor %.2f: %lld readings admitted by its other conditions, highest confidence "
                    "of one wrong to accept %.3f; at its floor it alone takes %d right, %d wrong\n",
                    qPrintable(OCRScoring::ruleName(rule)), double(OCRScoring::acceptFloor(rule)),
                    qlonglong(admitted.size()), double(worstWrong), aloneRight, aloneWrong);
        for (int hundredths = 80; hundredths <= 99; ++hundredths) {
            const float floor = float(hundredths) / 100.0f;
            int right = 0;
            int wrong = 0;
            for (const AcceptanceReading* reading : admitted) {
                if (reading->primary.averageConfidence >= floor)
                    ++(reading->wrongToAccept() ? wrong : right);
            }
            std::printf("  at %.2f takes %4d right, %3d wrong\n", double(floor), right, wrong);
        }
    }
}

const QString licences[] = {QStringLiteral("Apache-2.0"), QStringLiteral("MPL-2.0"), QStringLiteral("GPL-3"),
                            QStringLiteral("LGPL-2.1"), QStringLiteral("Artistic")};

// Four pages a size, each in another face and contrast, and a page of two columns.
QList<Page> pageSet(const QList<int>& sizes)
{
    const qsizetype faceCount = std::size(faces);
    const qsizetype paletteCount = std::size(palettes);
    QList<Page> pages;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        for (qsizetype k = 0; k < 4; ++k)
            pages.append(textPage(licences[(i + k) % 5], 2 + int(k % 2), sizes[i], palettes[k % paletteCount],
                                  QSize(800, 400), faces[(2 * i + k) % faceCount]));
    }
    pages.append(twoColumnPage());
    return pages;
}

// Every face and contrast at every size, each as a page, a snip of one line (up to 60 characters) and a
// snip of a word or two (up to 12), from licences and places that change from one to the next.
QList<Page> acceptanceGrid(const QList<int>& sizes)
{
    QList<Page> pages;
    int n = 0;
    for (const int size : sizes) {
        for (const Face& face : faces) {
            for (const Palette& palette : palettes) {
                const QString& licence = licences[n % 5];
                pages.append(textPage(licence, 2 + n % 3, size, palette, QSize(800, 400), face));
                pages.append(textLine(licence, 2, 7 * n % 150, 60, size, palette, face));
                pages.append(textLine(licence, 3, 11 * n % 150, 12, size, palette, face));
                ++n;
            }
        }
    }
    return pages;
}

// One page's figures: the pipeline's time and rate, the command's times and rate.
struct PageFigures {
    double seconds = 0;
    double pipelineRate = 0;
    tesseractcommand::Reading command;
    tesseractcommand::Reading oneThread;
};

QString secondsText(double seconds)
{
    return seconds > 0 ? QStringLiteral("%1s").arg(seconds, 0, 'f', 2) : QStringLiteral("-");
}

// The pipeline's reading and the command's: with its own threads only when `commandThreads` (on a loaded
// machine they wait on each other for minutes), and on one thread.
PageFigures measurePage(const std::shared_ptr<platform::TextRecognizer>& recognizer, const Page& page,
                        const QString& path, const QImage& image, const char* load, bool commandThreads,
                        bool texts)
{
    // The median of three readings: one of a few tenths of a second is as long again when a thread starts
    // late. Each reads its own copy, as the recognizer keeps the lines of an image it has read.
    std::vector<double> seconds;
    OCRPipeline::Outcome outcome;
    for (int run = 0; run < 3; ++run) {
        const QImage copy = image.copy();
        QElapsedTimer timer;
        timer.start();
        outcome = OCRPipeline(recognizer, [] { return true; }).run(copy);
        seconds.push_back(double(timer.elapsed()) / 1000.0);
    }
    std::sort(seconds.begin(), seconds.end());
    PageFigures figures;
    figures.seconds = seconds[1];
    const QString text = outcome.best ? outcome.best->cleanedText : QString();
    figures.pipelineRate = errorRate(text, page.reference);
    if (commandThreads)
        figures.command = tesseractcommand::read(path, false);
    figures.oneThread = tesseractcommand::read(path, true);
    const QString winner = outcome.best ? passName(*outcome.best)
                                              + QStringLiteral(" (conf %1, %2 passes)")
                                                    .arg(double(outcome.best->averageConfidence), 0, 'f', 3)
                                                    .arg(outcome.results.size())
                                        : QStringLiteral("none");
    const QString commandRate = figures.oneThread.seconds > 0
                                    ? QStringLiteral("%1%").arg(errorRate(figures.oneThread.text, page.reference), 0,
                                                                'f', 2)
                                    : QStringLiteral("-");
    std::printf("%-44s %-6s %8.2fs %9s %9s %8.2f%% %9s  %s\n", qPrintable(page.name), load, figures.seconds,
                qPrintable(secondsText(figures.command.seconds)), qPrintable(secondsText(figures.oneThread.seconds)),
                figures.pipelineRate, qPrintable(commandRate), qPrintable(winner));
    if (texts)
        std::printf("--- reference\n%s\n--- pipeline\n%s\n--- command\n%s\n---\n", qPrintable(page.reference),
                    qPrintable(text), qPrintable(figures.oneThread.text));
    std::fflush(stdout);
    return figures;
}

struct LoadedPage {
    const Page* page = nullptr;
    QString path;

    QImage image() const { return std::get<QImage>(OCRImageVariants::materializedImageCopy(QImage(path))); }
};

// The machine's load averages over 1, 5 and 15 minutes, as `uptime` shows them.
QString loadAverages()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

// Every page once; then the largest gap in error rate to the command and the largest time ratio to it.
QList<PageFigures> measurePages(const std::shared_ptr<platform::TextRecognizer>& recognizer,
                                const QList<LoadedPage>& pages, const char* load, bool commandThreads, bool texts)
{
    std::printf("load average before the run: %s\n", qPrintable(loadAverages()));
    std::printf("%-44s %-6s %9s %9s %9s %9s %9s  %s\n", "page", "load", "pipeline", "command", "1 thread",
                "pipe CER", "cmd CER", "winner");
    QList<PageFigures> all;
    double worstGap = -100;
    double worstRatio = 0;
    for (const LoadedPage& loaded : pages) {
        const PageFigures figures =
            measurePage(recognizer, *loaded.page, loaded.path, loaded.image(), load, commandThreads, texts);
        if (figures.oneThread.seconds > 0) {
            worstGap = std::max(worstGap, figures.pipelineRate - errorRate(figures.oneThread.text, loaded.page->reference));
            worstRatio = std::max(worstRatio, figures.seconds / figures.oneThread.seconds);
        }
        all.append(figures);
    }
    std::printf("%s: largest gap, pipeline minus command: %+.2f points\n", load, worstGap);
    std::printf("%s: largest time ratio, pipeline over the one-thread command: %.2f\n\n", load, worstRatio);
    return all;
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

    QList<int> sizes = acceptance ? QList<int>{8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 26}
                                  : QList<int>{8, 9, 11, 13, 16, 26};
    const qsizetype sizesAt = arguments.indexOf(QStringLiteral("--sizes"));
    if (sizesAt > 0) {
        sizes.clear();
        for (const QString& size : arguments.value(sizesAt + 1).split(u','))
            sizes.append(size.toInt());
    }
    QList<Page> pages = acceptance ? acceptanceGrid(sizes) : pageSet(sizes);

    auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    // Engines made ahead, as the program makes them while the user draws the region.
    OCRPipeline::prepare(*recognizer);
    QList<LoadedPage> chosen;
    for (Page& page : pages) {
        if (!page.name.contains(only))
            continue;
        const QString path = folder + u'/' + QString(page.name).replace(u' ', u'-') + QStringLiteral(".png");
        if (!page.image.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        // Read back from the file when measured, as a snip reads its capture; the drawing is let go.
        page.image = QImage();
        chosen.append({&page, path});
    }
    if (acceptance) {
        // The acceptance grid reads on three workers, beside other work on the machine.
        QThreadPool workers;
        workers.setMaxThreadCount(3);
        QList<AcceptanceReading> readings;
        for (const LoadedPage& loaded : chosen) {
            if (const std::optional<AcceptanceReading> reading =
                    readForAcceptance(recognizer, workers, *loaded.page, loaded.image()))
                readings.append(*reading);
        }
        printRuleFloors(readings);
        return 0;
    }

    const QList<PageFigures> idle = measurePages(recognizer, chosen, "idle", true, texts);
    QString error;
    std::unique_ptr<cpustress::CpuStress> stress = cpustress::CpuStress::start(QThread::idealThreadCount(), error);
    QList<PageFigures> loaded;
    if (stress) {
        std::printf("with stress-ng --cpu %d beside\n", QThread::idealThreadCount());
        loaded = measurePages(recognizer, chosen, "loaded", false, texts);
        stress->stop();
    } else {
        std::printf("no figures under load: %s\n", qPrintable(error));
    }

    snipaims::printAimHeader();
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const PageFigures& figures = idle[i];
        snipaims::printAimRow(qPrintable(chosen[i].page->name), figures.seconds,
                              loaded.isEmpty() ? 0 : loaded[i].seconds,
                              snipaims::idleAim(chosen[i].page->pixelSize, figures.oneThread.seconds),
                              !loaded.isEmpty());
    }
    return 0;
}
