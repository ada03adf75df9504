#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {

// One run of the interactive region tool, made by RegionCapture::prepare. Main thread only.
class RegionCaptureProcess {
public:
    using ExitHandler = std::function<void(int exitStatus)>;
    using LaunchFailureHandler = std::function<void(const QString& reason)>;

    virtual ~RegionCaptureProcess() = default;
    // Launches the tool. Later, on the main thread, exactly one handler runs: `onExit` once the tool has
    // ended (a tool killed by a signal counts as a non-zero status), or `onLaunchFailed` when it could
    // not be started. Ending the object before that runs neither and stops the tool.
    virtual void start(ExitHandler onExit, LaunchFailureHandler onLaunchFailed) = 0;
    // Asks a running tool to end; its exit is still reported. Nothing when it is not running.
    virtual void terminate() = 0;
};

// The desktop's interactive screen capture: the user drags a rectangle, and the tool writes that region
// as a PNG file. Cancelling inside the tool ends it with a non-zero status.
class RegionCapture {
public:
    virtual ~RegionCapture() = default;
    // A run that will write into `outputPath`; nothing starts yet.
    virtual std::unique_ptr<RegionCaptureProcess> prepare(const QString& outputPath) = 0;
};

// The installed platform's region capture (see Platform.h).
RegionCapture& regionCapture();

} // namespace platform
