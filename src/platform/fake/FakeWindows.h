#pragma once

#include "platform/Windows.h"
#include "platform/fake/Recorder.h"
#include "platform/Clock.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace platform::fake {

// Windows a test sets up: the front application, each application's focused window, and whether
// activation moves the input focus. Activations are recorded as "activate <wmClass>".
class FakeWindows final : public Windows {
public:
    FakeWindows(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    std::optional<RunningApp> frontApplication() override { return front; }
    std::optional<WindowInfo> focusedWindow(const RunningApp& app) override;
    bool activate(const RunningApp& app) override;
    bool hasInputFocus(const RunningApp& app) override;
    std::optional<QRect> windowFrame(quint32 window) override;
    bool holdsPseudoTerminal(const RunningApp& app) override { return pseudoTerminalPids.contains(app.pid); }
    QStringList windowClasses(const RunningApp& app) override;

    std::optional<RunningApp> front;
    // Focused window per process id; a missing entry means the window cannot be read.
    QHash<qint64, WindowInfo> windowsByPid;
    // When false, activation is asked for but the focus never arrives.
    bool activationMovesFocus = true;
    std::optional<RunningApp> focused;
    // Frames by window id; a missing entry is a window that is gone.
    QHash<quint32, QRect> framesByWindow;
    // The processes that hold a pseudo-terminal's master side.
    QSet<qint64> pseudoTerminalPids;
    // The classes of a process's other windows, besides the class of the application asked about.
    QHash<qint64, QStringList> otherWindowClasses;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
