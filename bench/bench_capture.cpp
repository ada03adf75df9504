// The program's own overhead in a copy to the queue: the time from the hot key (Alt+C sent through XTEST)
// to the queue's report of the new entry, minus the waits the capture is made of (the delay before the
// keys, the pauses between the simulated key events and the 50 ms between clipboard looks), with the
// parts no change of the program's own work can remove: reading the other client's clipboard, the hot
// key's way from the X server to the program and the timers' lateness.
// Runs the real program's parts on a real display against the fixture editor:
//   bench_capture <vendrigal_fixture_editor> [copies]
#include "app/AppDelegate.h"
#include "app/AppParts.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "platform/runtime/Log.h"
#include "platform/Platform.h"
#include "platform/storage/UserDefaults.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Adds up the waits the program asks for while a measurement runs: delayed tasks that were scheduled and
// ran inside it.
class WaitLedger {
public:
    bool measuring = false;
    std::chrono::milliseconds waited{0};
    // Time spent reading the clipboard (another client's selection is fetched from it).
    double clipboardMs = 0;
    // How much later than asked the delayed tasks ran, added up.
    double latenessMs = 0;
};

class LedgerScheduler final : public platform::Scheduler {
public:
    LedgerScheduler(std::shared_ptr<platform::Scheduler> inner, std::shared_ptr<WaitLedger> ledger)
        : inner_(std::move(inner))
        , ledger_(std::move(ledger))
    {
    }
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        const bool scheduledWhileMeasuring = ledger_->measuring;
        QElapsedTimer sinceScheduled;
        sinceScheduled.start();
        return inner_->after(delay, [this, delay, scheduledWhileMeasuring, sinceScheduled, task = std::move(task)] {
            if (scheduledWhileMeasuring && ledger_->measuring) {
                ledger_->waited += delay;
                ledger_->latenessMs += double(sinceScheduled.nsecsElapsed()) / 1e6 - double(delay.count());
            }
            task();
        });
    }
    TaskId every(std::chrono::milliseconds interval, std::function<void()> task) override
    {
        return inner_->every(interval, std::move(task));
    }
    void cancel(TaskId id) override { inner_->cancel(id); }

private:
    std::shared_ptr<platform::Scheduler> inner_;
    std::shared_ptr<WaitLedger> ledger_;
};

class LedgerClipboard final : public platform::Clipboard {
public:
    LedgerClipboard(std::shared_ptr<platform::Clipboard> inner, std::shared_ptr<WaitLedger> ledger)
        : inner_(std::move(inner))
        , ledger_(std::move(ledger))
    {
    }
    std::optional<QString> text() override
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<QString> result = inner_->text();
        if (ledger_->measuring)
            ledger_->clipboardMs += double(timer.nsecsElapsed()) / 1e6;
        return result;
    }
    std::optional<QString> selectedText() override { return inner_->selectedText(); }
    qint64 changeCount() override { return inner_->changeCount(); }
    void setText(const QString& text) override { inner_->setText(text); }
    void clear() override { inner_->clear(); }
    platform::ClipboardContents snapshot() override { return inner_->snapshot(); }
    void restore(const platform::ClipboardContents& contents) override { inner_->restore(contents); }

private:
    std::shared_ptr<platform::Clipboard> inner_;
    std::shared_ptr<WaitLedger> ledger_;
};

// The user's key presses, sent through XTEST on a connection of the bench's own.
class UserKeys {
public:
    UserKeys()
        : connection_(xcb_connect(nullptr, nullptr))
        , symbols_(xcb_key_symbols_alloc(connection_))
    {
    }
    ~UserKeys()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    void press(std::initializer_list<xcb_keysym_t> keysyms)
    {
        for (xcb_keysym_t keysym : keysyms)
            send(XCB_KEY_PRESS, keysym);
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            send(XCB_KEY_RELEASE, *it);
        xcb_flush(connection_);
    }

private:
    void send(uint8_t type, xcb_keysym_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        if (!codes)
            return;
        xcb_test_fake_input(connection_, type, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(codes);
    }

    xcb_connection_t* connection_;
    xcb_key_symbols_t* symbols_;
};

constexpr xcb_keysym_t keyAlt = 0xffe9;
constexpr xcb_keysym_t keyControl = 0xffe3;
constexpr xcb_keysym_t keyA = 'a';
constexpr xcb_keysym_t keyC = 'c';

void pump(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "usage (on an X display): bench_capture <vendrigal_fixture_editor> [copies]\n");
        return 2;
    }
    const int copies = argc > 2 ? std::atoi(argv[2]) : 50;
    QTemporaryDir config;
    qputenv("VENDRIGAL_CONFIG_DIR", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto ledger = std::make_shared<WaitLedger>();
    platform::Platform installed = platform::x11::makeX11Platform();
    installed.scheduler = std::make_shared<LedgerScheduler>(installed.scheduler, ledger);
    installed.clipboard = std::make_shared<LedgerClipboard>(installed.clipboard, ledger);
    platform::Platform::install(installed);

    AppDelegate delegate;
    delegate.launch();
    if (!pumpUntil([&] { return delegate.parts().permissions().isOperational(); }, 5s)) {
        std::fprintf(stderr, "the program did not become operational\n");
        return 1;
    }

    QProcess editor;
    editor.setProgram(QString::fromLocal8Bit(argv[1]));
    editor.start();
    pumpUntil([&] { return editor.canReadLine(); }, 5s);
    pump(500ms);
    UserKeys keys;
    for (const char* letter = "queued text"; *letter; ++letter) {
        keys.press({xcb_keysym_t(*letter == ' ' ? 0x20 : *letter)});
        pump(5ms);
    }
    keys.press({keyControl, keyA});
    pump(300ms);

    // The queue's report of the new entry ends the measurement (not the return to the event loop, which
    // also waits for the work that follows the report: the feedback panel, the earlier text written back).
    QElapsedTimer sinceHotKey;
    HistoryManager& queue = delegate.parts().history();
    std::optional<double> addedAt;
    QObject::connect(&queue, &HistoryManager::added, [&](int, QScreen*) {
        addedAt = double(sinceHotKey.nsecsElapsed()) / 1e6;
    });

    // The GUI thread's longest stall during a copy: the longest gap between the ticks of a 1 ms timer, up
    // to the first tick after the queue's report (so the turn that adds the entry counts too).
    QElapsedTimer sinceTick;
    double longestStall = 0;
    bool watchingStalls = false;
    qint64 ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (watchingStalls)
            longestStall = std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        ++ticks;
    });
    sinceTick.start();
    ticker.start();

    // When the hot key reached the program: its log line.
    bool hotKeySent = false;
    double hotKeyAt = -1;
    platform::Log::setSink([&](const QString& line) {
        // Other threads log too; only the GUI thread's hot key line looks at the clock.
        if (line.startsWith(QStringLiteral("[ShortcutManager] X11 hotkey fired: Copy to Queue")) && hotKeySent)
            hotKeyAt = double(sinceHotKey.nsecsElapsed()) / 1e6;
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    });
    std::vector<double> hotKeys;
    std::vector<double> lateness;
    std::vector<double> overheads;
    std::vector<double> totals;
    std::vector<double> clipboardReads;
    std::vector<double> stalls;
    for (int i = 0; i < copies; ++i) {
        queue.clear();
        addedAt.reset();
        ledger->waited = 0ms;
        ledger->clipboardMs = 0;
        ledger->latenessMs = 0;
        hotKeyAt = -1;
        longestStall = 0;
        sinceTick.restart();
        watchingStalls = true;
        ledger->measuring = true;
        sinceHotKey.start();
        hotKeySent = true;
        keys.press({keyAlt, keyC});
        const bool added = pumpUntil([&] { return addedAt.has_value(); }, 3s);
        ledger->measuring = false;
        const qint64 ticksAtReport = ticks;
        pumpUntil([&] { return ticks > ticksAtReport; }, 1s);
        watchingStalls = false;
        if (!added) {
            std::fprintf(stderr, "copy %d: nothing reached the queue\n", i + 1);
            continue;
        }
        const double total = *addedAt;
        totals.push_back(total);
        overheads.push_back(total - double(ledger->waited.count()));
        clipboardReads.push_back(ledger->clipboardMs);
        hotKeys.push_back(hotKeyAt);
        lateness.push_back(ledger->latenessMs);
        stalls.push_back(longestStall);
        pump(1500ms);
    }
    platform::Log::setSink({});
    editor.terminate();
    editor.waitForFinished(2000);
    delegate.shutDown();

    if (overheads.empty()) {
        std::fprintf(stderr, "no copy reached the queue\n");
        return 1;
    }
    std::printf("capture overhead over %zu copies (hot key to queue report, minus the waits it must make)\n",
                overheads.size());
    std::printf("  median %.2f ms, 95th percentile %.2f ms\n", percentile(overheads, 0.5), percentile(overheads, 0.95));
    std::printf("  of which clipboard reads: median %.2f ms, 95th percentile %.2f ms\n", percentile(clipboardReads, 0.5),
                percentile(clipboardReads, 0.95));
    std::printf("  of which the hot key's way to the program: median %.2f ms, 95th percentile %.2f ms\n",
                percentile(hotKeys, 0.5), percentile(hotKeys, 0.95));
    std::printf("  of which the timers' lateness: median %.2f ms, 95th percentile %.2f ms\n", percentile(lateness, 0.5),
                percentile(lateness, 0.95));
    std::printf("  whole copy: median %.1f ms, 95th percentile %.1f ms\n", percentile(totals, 0.5),
                percentile(totals, 0.95));
    std::printf("  longest GUI-thread stall during a copy: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms\n",
                percentile(stalls, 0.5), percentile(stalls, 0.95), percentile(stalls, 1.0));
    // The settings folder goes with `config`: the last writes first.
    platform::UserDefaults::flushAll();
    return overheads.size() == size_t(copies) ? 0 : 1;
}
