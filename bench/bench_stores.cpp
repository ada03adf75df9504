// Figures for the persistent stores: one queue addition with a full queue (which has the whole defaults
// file written), one queue addition while ten page-sized Smart Sources are stored (on the calling thread,
// and until the file holds it), a captured Smart Source until its count may be shown, and the paste
// panel's snippet searches over a thousand snippets.
#include "snippets/SnippetManager.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "platform/fake/FakePlatform.h"
#include "platform/storage/UserDefaults.h"
#include "sources/SmartSourceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

platform::fake::FakePlatform& fakes()
{
    static platform::fake::FakePlatform instance;
    return instance;
}

// A line of the length of a typical copied sentence.
QString entryText(int n)
{
    return QStringLiteral("Copied line %1: the quick brown fox jumps over the lazy dog, caf\u00E9 \U0001F600").arg(n);
}

void BM_HistoryAddWithFullQueue(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
    platform::UserDefaults::resetAll();
    AppSettings::setHistoryLimit(999, false);
    HistoryManager queue;
    for (int i = 0; i < 999; ++i)
        queue.add(entryText(i));
    int n = 1000;
    for (auto _ : state) {
        queue.add(entryText(n++));
        if (n % 1000 == 0) {
            state.PauseTiming();
            fakes().time->runUntilIdle();
            state.ResumeTiming();
        }
    }
    state.counters["entries"] = double(queue.items().size());
    fakes().time->runUntilIdle();
    platform::UserDefaults::resetAll();
    qunsetenv("VENDRIGAL_CONFIG_DIR");
}
BENCHMARK(BM_HistoryAddWithFullQueue)->Unit(benchmark::kMicrosecond);

// About 200 KB of page text, different for each seed.
QString pageText(int seed)
{
    QString text;
    for (int line = 0; text.size() < 200 * 1024; ++line)
        text += QStringLiteral("Line %1 of page %2: some words and more words, caf\u00E9 \U0001F600\n").arg(line).arg(seed);
    return text;
}

// A queue addition while ten fetched pages are stored as Smart Sources: its time on the calling thread,
// or (untilWritten) until the settings file holds it.
void historyAddWithTenLargeSmartSources(benchmark::State& state, bool untilWritten)
{
    QTemporaryDir dir;
    qputenv("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
    platform::UserDefaults::resetAll();
    {
        SmartSourceManager sources;
        for (int i = 0; i < SmartSourceManager::maxSources; ++i)
            sources.add(SmartSource{QUuid::createUuid(), SmartSourceType::url, {}, {}, pageText(i),
                                    QStringLiteral("https://example.com/%1").arg(i), QDateTime::currentDateTimeUtc()});
    }
    platform::UserDefaults::flushAll();
    HistoryManager queue;
    int n = 0;
    for (auto _ : state) {
        queue.add(entryText(n++));
        if (untilWritten)
            platform::UserDefaults::standard().flush();
        if (n % 1000 == 0) {
            state.PauseTiming();
            fakes().time->runUntilIdle();
            state.ResumeTiming();
        }
    }
    platform::UserDefaults::flushAll();
    qint64 settingsBytes = 0;
    for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files))
        settingsBytes += file.size();
    state.counters["settings bytes"] = double(settingsBytes);
    state.counters["standard file bytes"] = double(QFileInfo(platform::UserDefaults::standard().filePath()).size());
    fakes().time->runUntilIdle();
    platform::UserDefaults::resetAll();
    qunsetenv("VENDRIGAL_CONFIG_DIR");
}

void BM_HistoryAddWithTenLargeSmartSources(benchmark::State& state)
{
    historyAddWithTenLargeSmartSources(state, false);
}
BENCHMARK(BM_HistoryAddWithTenLargeSmartSources)->Unit(benchmark::kMicrosecond);

void BM_HistoryAddUntilWrittenWithTenLargeSmartSources(benchmark::State& state)
{
    historyAddWithTenLargeSmartSources(state, true);
}
BENCHMARK(BM_HistoryAddUntilWrittenWithTenLargeSmartSources)->Unit(benchmark::kMicrosecond);

// A captured Smart Source from its addition until its count may be shown: once the file holds it, with
// one small source stored before it (range 0) or nine fetched pages (range 9).
void BM_SmartSourceConfirmedOnceWritten(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
    platform::UserDefaults::resetAll();
    SmartSourceManager sources;
    const int pages = int(state.range(0));
    for (int i = 0; i < std::max(pages, 1); ++i)
        sources.add(SmartSource{QUuid::createUuid(), SmartSourceType::url, {}, {},
                                pages > 0 ? pageText(i) : QStringLiteral("A short captured sentence."),
                                QStringLiteral("https://example.com/%1").arg(i), QDateTime::currentDateTimeUtc()});
    platform::UserDefaults::flushAll();
    int n = 0;
    for (auto _ : state) {
        const SmartSource captured{QUuid::createUuid(), SmartSourceType::text, {}, {}, entryText(n++), std::nullopt,
                                   QDateTime::currentDateTimeUtc()};
        sources.add(captured);
        bool confirmed = false;
        sources.afterSaved([&] { confirmed = true; });
        while (!confirmed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        sources.remove(captured.id);
        platform::UserDefaults::flushAll();
        state.ResumeTiming();
    }
    state.counters["file bytes"] = double(QFileInfo(SmartSourceManager::defaults().filePath()).size());
    platform::UserDefaults::resetAll();
    qunsetenv("VENDRIGAL_CONFIG_DIR");
}
BENCHMARK(BM_SmartSourceConfirmedOnceWritten)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

SnippetManager& thousandSnippets()
{
    static SnippetManager* manager = [] {
        QTemporaryDir dir;
        qputenv("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
        platform::UserDefaults::resetAll();
        auto* made = new SnippetManager();
        const QStringList words = {"sig", "addr", "Signature", "design", "meeting", "reply", "Thanks", "caf\u00E9"};
        for (int i = 0; i < 1000; ++i) {
            made->snippets.append({words.at(i % words.size()) + QString::number(i),
                                   QStringLiteral("Snippet text number %1 with a few words, regards and an address")
                                       .arg(i)});
        }
        platform::UserDefaults::resetAll();
        qunsetenv("VENDRIGAL_CONFIG_DIR");
        return made;
    }();
    return *manager;
}

// "sig" matches a quarter of the triggers (sig…, Signature…, design…), so the ranking sort has work.
void BM_SnippetSearchByTrigger(benchmark::State& state)
{
    SnippetManager& manager = thousandSnippets();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.searchByTrigger(QStringLiteral("sig")));
    state.counters["matches"] = double(manager.searchByTrigger(QStringLiteral("sig")).size());
}
BENCHMARK(BM_SnippetSearchByTrigger)->Unit(benchmark::kMicrosecond);

void BM_SnippetSearchAllKeys(benchmark::State& state)
{
    SnippetManager& manager = thousandSnippets();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.search(QStringLiteral("regards")));
}
BENCHMARK(BM_SnippetSearchAllKeys)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fakes().install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
