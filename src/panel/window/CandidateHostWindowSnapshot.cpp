#include "panel/window/CandidateHostWindowSnapshot.h"

#include "platform/Platform.h"

#include <QCoreApplication>

std::optional<CandidateHostWindowSnapshot> CandidateHostWindowSnapshot::capture(
    const std::optional<platform::RunningApp>& app, bool hasDesktopAccess)
{
    if (!app || !hasDesktopAccess || app->pid <= 0 || app->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    const auto& windows = platform::Platform::current().windows;
    const std::optional<platform::WindowInfo> window = windows ? windows->focusedWindow(*app) : std::nullopt;
    if (!window)
        return std::nullopt;
    return CandidateHostWindowSnapshot{app->pid, window->id, window->frame};
}
