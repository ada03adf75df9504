// What snips keep in memory and for how long: the program's proportional set size (PSS, from
// /proc/self/smaps_rollup, with its anonymous part) at rest, after ten snips of 800 x 400 pages (13 px light,
// dark and monospace, 11 px, and 9 px, which needs the fallback passes; each twice), and then every five
// seconds until well after the recognizer's quiet minute. Each snip's time is printed too: its engines made
// while it reads, as the first snip after a quiet spell makes them. Aim: back to within 10 MB of the figure
// at rest a minute after the last snip.
#include "platform/tesseract/TesseractRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"

#include "RenderedText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QtConcurrent>
#include <cstdio>

namespace {

// The process's memory in MB, from the kernel's sums over its mappings: the proportional set size and its
// anonymous part (the heaps and stacks, which other processes share nothing of: the part the program
// controls, where the share of shared libraries moves with what other processes map).
struct Memory {
    double pss = -1;
    double anonymous = -1;
};

Memory memory()
{
    Memory memory;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    // The kernel's files tell no size: read until the end.
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "Pss:")
            memory.pss = fields[1].toDouble() / 1024.0;
        else if (fields[0] == "Pss_Anon:")
            memory.anonymous = fields[1].toDouble() / 1024.0;
    }
    return memory;
}

void printPss(const char* when)
{
    const Memory now = memory();
    std::printf("PSS %-26s %8.1f MB, anonymous %6.1f MB\n", when, now.pss, now.anonymous);
    std::fflush(stdout);
}

QList<renderedtext::Page> pages()
{
    const QSize size(800, 400);
    return {
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 13, renderedtext::light, size),
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 13, renderedtext::dark, size),
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 13, renderedtext::light, size, {"DejaVu Sans Mono"}),
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 11, renderedtext::light, size),
        renderedtext::textPage(QStringLiteral("GPL-3"), 2, 9, renderedtext::light, size),
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QList<renderedtext::Page> snips = pages();
    const auto recognizer = std::make_shared<platform::tesseract::TesseractRecognizer>();
    // The snips' recognitions run on a thread of their own, as in the program.
    QThreadPool recognitions;
    printPss("at rest");
    for (int round = 0; round < 2; ++round) {
        for (const renderedtext::Page& page : snips) {
            QElapsedTimer snip;
            snip.start();
            OCRPipeline::prepare(*recognizer);
            const QImage image = std::get<QImage>(OCRImageVariants::materializedImageCopy(page.image));
            QFuture<OCRPipeline::Outcome> reading = QtConcurrent::run(
                &recognitions, [recognizer, image] { return OCRPipeline(recognizer, [] { return true; }).run(image); });
            const OCRPipeline::Outcome outcome = reading.result();
            std::printf("snip %-34s %6lld ms, %d passes\n", qPrintable(page.name), snip.elapsed(),
                        int(outcome.results.size()));
            std::fflush(stdout);
        }
    }
    printPss("after ten snips");
    for (int seconds = 5; seconds <= 75; seconds += 5) {
        QThread::sleep(5);
        printPss(qPrintable(QStringLiteral("%1 s after the last").arg(seconds)));
    }
    return 0;
}
