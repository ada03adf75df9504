// Figures for the desktop facilities on a real X display: the window queries the host-window monitor
// makes every 0.2 s, the clues a copy or a paste reads to tell a terminal, and the wall time of a
// simulated Ctrl+V (three 10 ms waits plus the keyboard's work).
// Run inside scripts/session.sh; without a display it says so and exits.
#include "platform/apps/TerminalRule.h"
#include "platform/atspi/AtspiFocus.h"
#include "platform/Platform.h"
#include "platform/runtime/SystemClock.h"
#include "platform/runtime/TimerScheduler.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/X11Workspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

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

// The copy's and the paste's dearest case of telling a terminal: a program that neither the accessibility
// bus, nor its window class, nor the application entries know, and that holds a pseudo-terminal (the
// bench itself), on a desktop of 30 other windows. Every clue is read: the bus's answer, the entries,
// the process's open files, and the process ids and classes of all the desktop's windows.
void BM_TerminalKindOfAnUnknownProgramHoldingAPseudoTerminal(benchmark::State& state)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    platform::RunningApp app;
    app.pid = ::getpid();
    app.window = root;
    app.wmClass = QStringLiteral("bench-unknown-program");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::TerminalRule::kindOf(app));
    if (platform::TerminalRule::kindOf(app) != platform::TerminalKind::withClipboardKeys)
        state.SkipWithError("the program was not taken for a terminal: not every clue was read");
    ::close(master);
}
BENCHMARK(BM_TerminalKindOfAnUnknownProgramHoldingAPseudoTerminal)->Unit(benchmark::kMicrosecond);

// Ctrl+F20: four XTEST events that no application acts on, from the call to the report of the last one
// (the event loop runs through the three 10 ms waits between them).
void BM_SimulatedCombination(benchmark::State& state)
{
    for (auto _ : state) {
        bool done = false;
        platform::keyboard().press(Qt::CTRL | Qt::Key_F20, std::nullopt, [&done](bool) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_SimulatedCombination)->Unit(benchmark::kMillisecond)->Iterations(50);

// Shows windows of another program, which the window manager lists (until the bench disconnects).
void showWindows(int count)
{
    const char wmClass[] = "other\0Other";
    const uint32_t pid = 1;
    xcb_intern_atom_reply_t* pidAtom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "_NET_WM_PID"), nullptr);
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 10 + i, 10 + i, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        if (pidAtom)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(connection, window);
    }
    free(pidAtom);
    xcb_flush(connection);
}

// Runs the event loop a while: the accessibility bus is joined and the application entries are read in
// the background.
void settle(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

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
    desktop.workspace = std::make_shared<platform::x11::X11Workspace>();
    desktop.accessibleFocus = std::make_shared<platform::atspi::AtspiFocus>();
    platform::Platform::install(desktop);
    showWindows(30);
    settle(std::chrono::seconds(2));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(connection);
    return 0;
}
