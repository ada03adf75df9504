/*
 * Turns a running application into a record of its focused window for the panel to float over,
 * giving none as soon as one condition fails and asking for the window last.
 */
#include "panel/window/CandidateHostWindowSnapshot.h"

#include "platform/Windows.h"

#include <QCoreApplication>

std::optional<CandidateHostWindowSnapshot> CandidateHostWindowSnapshot::capture(
    const std::optional<platform::RunningApp>& app, bool hasDesktopAccess)
{
    if (!app || !hasDesktopAccess || app->pid <= 0 || app->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    const std::optional<platform::WindowInfo> window = platform::windows().focusedWindow(*app);
    if (!window)
        return std::nullopt;
    return CandidateHostWindowSnapshot{app->pid, window->id, window->frame};
}
