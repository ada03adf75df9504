#pragma once

#include "platform/Clock.h"
#include "platform/RegionCapture.h"
#include "platform/fake/Recorder.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace platform::fake {

// A region tool a test plays by hand. Records "capture start" and "capture terminate"; each prepared run
// is kept in `runs`, where the test ends it.
class FakeRegionCapture final : public RegionCapture {
public:
    // One run as the program sees it.
    struct Run {
        QString outputPath;
        bool started = false;
        bool terminated = false;
        bool ended = false;
        bool exitOnTerminate = true;
        RegionCaptureProcess::ExitHandler onExit;
        RegionCaptureProcess::LaunchFailureHandler onLaunchFailed;
    };

    FakeRegionCapture(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    std::unique_ptr<RegionCaptureProcess> prepare(const QString& outputPath) override;

    // Ends the latest run: writes `file` to its output path when given, then reports the exit status at
    // once.
    void finish(int exitStatus, const std::optional<QByteArray>& file = std::nullopt);
    // Reports that the latest run could not be launched.
    void failLaunch(const QString& reason);
    std::shared_ptr<Run> latest() const { return runs.isEmpty() ? nullptr : runs.last(); }

    QList<std::shared_ptr<Run>> runs;
    // Called while a run is being prepared, before the program can start it.
    std::function<void()> onPrepare;
    // For the runs prepared from now on: when true, a terminated run reports its exit (status 143) on the
    // next turn of the event loop, as a tool that obeys would; when false it hangs until finish().
    bool exitOnTerminate = true;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
