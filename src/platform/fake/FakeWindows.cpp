/*
 * Answers window queries from public fields that a test fills in, telling applications apart by
 * process id. activate() alone writes to the journal, and it makes the application both front and
 * focused unless activationMovesFocus is off.
 */
#include "platform/fake/FakeWindows.h"

namespace platform::fake {

FakeWindows::FakeWindows(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

std::optional<WindowInfo> FakeWindows::focusedWindow(const RunningApp& app)
{
    const auto it = windowsByPid.constFind(app.pid);
    if (it == windowsByPid.constEnd())
        return std::nullopt;
    return it.value();
}

bool FakeWindows::activate(const RunningApp& app)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("activate ") + app.wmClass);
    if (activationMovesFocus) {
        front = app;
        focused = app;
    }
    // True even when the focus did not move; hasInputFocus() tells the two cases apart.
    return true;
}

bool FakeWindows::hasInputFocus(const RunningApp& app)
{
    return focused && focused->pid == app.pid;
}

std::optional<QRect> FakeWindows::windowFrame(quint32 window)
{
    const auto it = framesByWindow.constFind(window);
    if (it == framesByWindow.constEnd())
        return std::nullopt;
    return it.value();
}

QStringList FakeWindows::windowClasses(const RunningApp& app)
{
    // The application's own class comes first; a process without an entry adds nothing.
    return QStringList{app.wmClass} + otherWindowClasses.value(app.pid);
}

} // namespace platform::fake
