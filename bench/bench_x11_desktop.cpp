// Figures for the desktop facilities on a real X display: the window queries the host-window monitor
// makes every 0.2 s, and the wall time of a simulated Ctrl+V (three 10 ms waits plus the keyboard's work).
// Run inside scripts/session.sh; without a display it says so and exits.
#include "platform/keys/KeyCodes.h"
#include "platform/Platform.h"
#include "platform/runtime/SystemClock.h"
#include "platform/runtime/TimerScheduler.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11Windows.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t* connection = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;

platform::RunningApp someApp()
{
    platform::RunningApp app;
    app.pid = 1;
    app.window = root;
    return app;
}

void BM_FrontApplication(benchmark::State& state)
{
    platform::x11::X11Windows windows(connection, root);
    for (auto _ : state)
        benchmark::DoNotOptimize(windows.frontApplication());
}
BENCHMARK(BM_FrontApplication)->Unit(benchmark::kMicrosecond);

void BM_FocusedWindowOfTheFrontApplication(benchmark::State& state)
{
    platform::x11::X11Windows windows(connection, root);
    const platform::RunningApp app = windows.frontApplication().value_or(someApp());
    for (auto _ : state)
        benchmark::DoNotOptimize(windows.focusedWindow(app));
}
BENCHMARK(BM_FocusedWindowOfTheFrontApplication)->Unit(benchmark::kMicrosecond);

void BM_HasInputFocus(benchmark::State& state)
{
    platform::x11::X11Windows windows(connection, root);
    const platform::RunningApp app = someApp();
    for (auto _ : state)
        benchmark::DoNotOptimize(windows.hasInputFocus(app));
}
BENCHMARK(BM_HasInputFocus)->Unit(benchmark::kMicrosecond);

// Ctrl+F20: four XTEST events that no application acts on, from the call to the report of the last one
// (the event loop runs through the three 10 ms waits between them).
void BM_SimulatedCombination(benchmark::State& state)
{
    for (auto _ : state) {
        bool done = false;
        platform::keyboard().press(90, platform::ModifierFlag::ctrl, std::nullopt, [&done](bool) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_SimulatedCombination)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::printf("bench_x11_desktop: no X display; run it inside scripts/session.sh\n");
        return 0;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    root = it.data->root;

    platform::Platform desktop;
    desktop.clock = std::make_shared<platform::SystemClock>();
    desktop.scheduler = std::make_shared<platform::TimerScheduler>();
    desktop.windows = std::make_shared<platform::x11::X11Windows>(connection, root);
    desktop.keyboard = std::make_shared<platform::x11::X11Keyboard>(
        connection, root, std::make_shared<platform::x11::X11KeyMap>(connection));
    platform::Platform::install(desktop);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(connection);
    return 0;
}
