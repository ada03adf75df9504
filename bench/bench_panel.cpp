// Figures for the paste panel with a full queue (999 entries) and 1,000 snippets, on a real X display:
// the program's own time from the Open Paste Panel action to the panel mapped on the screen, and the
// time of one search keystroke (the search, the new rows and their drawing state).
// Run inside scripts/session.sh, optionally with a program whose window plays the host:
//   scripts/session.sh build/bench/bench_panel build/tests/vendrigal_fixture_editor
#include "panel/PanelHosting.h"
#include "paste/PasteService.h"
#include "snippets/SnippetManager.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/window/CandidateWindow.h"
#include "platform/runtime/Log.h"
#include "platform/Platform.h"
#include "platform/storage/UserDefaults.h"
#include "platform/x11/X11Platform.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "sources/SmartSourceManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Panel {
    Panel()
    {
        // One check: desktop access as the X session grants it.
        permissions.startMonitoring();
        permissions.stopMonitoring();
        for (int i = 0; i < 999; ++i)
            history.add(QStringLiteral("Queue entry number %1 with some text").arg(i));
        for (int i = 0; i < 1000; ++i)
            snippets.snippets.append({QStringLiteral("sig%1").arg(i), QStringLiteral("Snippet text %1").arg(i)});
        postedUpdates = QObject::connect(&controller, &CandidateSessionController::updated,
                                         [this](const CandidatePopupState& state) {
            platform::scheduler().after(std::chrono::milliseconds(0), [this, state] { window.update(state); });
        });
    }

    PermissionManager permissions;
    AppSettings settings;
    HistoryManager history;
    SnippetManager snippets;
    SmartSourceManager sources;
    SmartFormatInstructionStore formats;
    GoogleSheetsContextStore contexts{permissions};
    CandidateSessionController controller{history, snippets, sources, SmartFillPreviewServices{{}, contexts, formats}};
    PasteManager pasteManager{permissions};
    SmartFillExecutor executor{pasteManager, permissions};
    CandidateWindow window{executor, contexts};
    std::optional<platform::RunningApp> previousActiveApp;
    // The program's posting of every state to the window, on a later turn of the main queue.
    QMetaObject::Connection postedUpdates;
    PasteService pasteService{pasteManager};
    ShortcutManager shortcuts{settings, permissions};
    PanelHosting hosting{{controller, window, history, snippets, sources, pasteService, shortcuts, settings,
                          permissions},
                         previousActiveApp,
                         {}};
};

Panel* panel = nullptr;

// Runs the event loop until the condition holds.
void pumpUntil(const std::function<bool()>& condition)
{
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

bool isMapped(const CandidateWindow& window)
{
    return window.windowHandle() && window.windowHandle()->isExposed();
}

void BM_OpenPastePanelToMapped(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        panel->hosting.openPastePanel();
        pumpUntil([] { return isMapped(panel->window); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        panel->hosting.cancelCandidateMode();
        pumpUntil([] { return !panel->window.isVisible() && !isMapped(panel->window); });
    }
}
BENCHMARK(BM_OpenPastePanelToMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// One keystroke typed into the search field: the snippets found by trigger, and the window redrawn.
void BM_SearchKeystroke(benchmark::State& state)
{
    panel->controller.open(PopupMode::queue, {});
    QObject::disconnect(panel->postedUpdates);
    QObject::connect(&panel->controller, &CandidateSessionController::updated,
                     [](const CandidatePopupState& published) { panel->window.update(published); });
    const QStringList queries = {"s", "si", "sig", "sig1", "sig12", "sig1", "sig", "si"};
    int next = 0;
    for (auto _ : state) {
        panel->controller.updateSearch(queries.at(next));
        next = (next + 1) % int(queries.size());
    }
    panel->controller.close();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_panel: no X display; run it inside scripts/session.sh\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir config;
    qputenv("VENDRIGAL_CONFIG_DIR", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    platform::Log::setSink([](const QString&) {});
    platform::Platform::install(platform::x11::makeX11Platform());
    AppSettings::setHistoryLimit(AppSettings::maximumHistoryLimit, false);

    // The host: a window of another program in front, when one is given.
    QProcess host;
    if (argc > 1 && argv[1][0] != '-') {
        host.start(QString::fromLocal8Bit(argv[1]), {});
        pumpUntil([] { return platform::windows().frontApplication().has_value(); });
    }

    Panel made;
    panel = &made;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    panel = nullptr;
    host.terminate();
    host.waitForFinished(2000);
    return 0;
}
