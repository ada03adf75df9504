/*
 * Plays a capture tool without starting a process. Each prepared process shares a run record with
 * the fake: the process stores its handlers there, and the test ends the run through finish() or
 * failLaunch(). Whichever ending comes first marks the run as ended, and later ones do nothing.
 */
#include "platform/fake/FakeRegionCapture.h"

#include <QCoreApplication>
#include <QFile>

namespace platform::fake {

namespace {

constexpr int terminatedStatus = 143;

class FakeProcess final : public RegionCaptureProcess {
public:
    FakeProcess(std::shared_ptr<FakeRegionCapture::Run> run, std::shared_ptr<Recorder> recorder,
                std::shared_ptr<Clock> clock)
        : run_(std::move(run))
        , recorder_(std::move(recorder))
        , clock_(std::move(clock))
    {
    }

    // A dropped run reports nothing more, as a killed child process.
    ~FakeProcess() override
    {
        // An exit already queued by terminate() keeps the run alive but finds no handler, so it
        // reports nothing.
        run_->onExit = nullptr;
        run_->onLaunchFailed = nullptr;
    }

    void start(ExitHandler onExit, LaunchFailureHandler onLaunchFailed) override
    {
        recorder_->record(clock_->monotonic(), QStringLiteral("capture start"));
        run_->started = true;
        run_->onExit = std::move(onExit);
        run_->onLaunchFailed = std::move(onLaunchFailed);
    }

    // A tool that obeys reports its exit (status 143) on the next turn of the event loop.
    void terminate() override
    {
        if (!run_->started || run_->ended)
            return;
        recorder_->record(clock_->monotonic(), QStringLiteral("capture terminate"));
        run_->terminated = true;
        // A tool that ignores the request stays running until the test ends it.
        if (!run_->exitOnTerminate)
            return;
        // Set before the exit is delivered, so a finish() in between cannot report a second one.
        run_->ended = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [run = run_] {
                // The handler is moved out before the call, so it runs once and survives even if
                // it destroys this process.
                if (run->onExit)
                    std::exchange(run->onExit, nullptr)(terminatedStatus);
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<FakeRegionCapture::Run> run_;
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace

FakeRegionCapture::FakeRegionCapture(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

std::unique_ptr<RegionCaptureProcess> FakeRegionCapture::prepare(const QString& outputPath)
{
    auto run = std::make_shared<Run>();
    run->outputPath = outputPath;
    // Copied per run, so changing the setting later affects only runs prepared afterwards.
    run->exitOnTerminate = exitOnTerminate;
    runs.append(run);
    auto process = std::make_unique<FakeProcess>(run, recorder_, clock_);
    if (onPrepare)
        onPrepare();
    return process;
}

void FakeRegionCapture::finish(int exitStatus, const std::optional<QByteArray>& file)
{
    const std::shared_ptr<Run> run = latest();
    if (!run || run->ended)
        return;
    // Written and closed before the exit is reported, so the handler can read it. No value leaves
    // the path untouched, while an empty array creates an empty file.
    if (file) {
        QFile out(run->outputPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(*file);
    }
    run->ended = true;
    if (run->onExit)
        std::exchange(run->onExit, nullptr)(exitStatus);
}

void FakeRegionCapture::failLaunch(const QString& reason)
{
    const std::shared_ptr<Run> run = latest();
    if (!run || run->ended)
        return;
    // Also keeps a later finish() from reporting an exit for a tool that never launched.
    run->ended = true;
    if (run->onLaunchFailed)
        std::exchange(run->onLaunchFailed, nullptr)(reason);
}

} // namespace platform::fake
