// Figures for the Smart Source text functions and the store's add on page-sized texts: a fetched page
// runs through normalizeRawText, and every add compares its text with all stored ones.
#include "platform/storage/UserDefaults.h"
#include "sources/SmartSourceManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// About `kilobytes` KB of page-like text: lines of words, runs of spaces, blank lines, CR LF, some emoji.
QString pageText(int kilobytes, int seed)
{
    QString text;
    int line = 0;
    while (text.size() < kilobytes * 1024) {
        text += QStringLiteral("Line %1 of page %2:   some  words\tand more words, caf\u00e9 \U0001F600 ").arg(line).arg(seed);
        text += (line % 7 == 0) ? QStringLiteral("\r\n\r\n\r\n") : QStringLiteral("\n");
        ++line;
    }
    return text;
}

void normalizeRawText(benchmark::State& state)
{
    const QString text = pageText(int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartSourceManager::normalizeRawText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(normalizeRawText)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void makeTitle(benchmark::State& state)
{
    const QString text = pageText(int(state.range(0)), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(SmartSourceManager::makeTitle(text));
}
BENCHMARK(makeTitle)->Arg(200)->Unit(benchmark::kMicrosecond);

// One add into a full store of ten 200 KB sources, on the calling thread: duplicate checks, the cut, and
// handing the list to the settings writer (the file is written on its thread).
void addToFullStore(benchmark::State& state)
{
    SmartSourceManager store;
    store.clear();
    for (int i = 0; i < SmartSourceManager::maxSources; ++i)
        store.add(SmartSource{QUuid::createUuid(), SmartSourceType::text, {}, {}, pageText(200, i), std::nullopt,
                              QDateTime::currentDateTimeUtc()});
    int seed = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const SmartSource next{QUuid::createUuid(), SmartSourceType::text, {}, {}, pageText(200, seed++), std::nullopt,
                               QDateTime::currentDateTimeUtc()};
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.add(next));
    }
}
BENCHMARK(addToFullStore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("VENDRIGAL_CONFIG_DIR", config.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The settings folder goes with `config`: the last writes first.
    platform::UserDefaults::flushAll();
    return 0;
}
