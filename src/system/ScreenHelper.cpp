#include "system/ScreenHelper.h"

#include "system/PermissionManager.h"
#include "platform/Platform.h"

#include <QCoreApplication>

using platform::ScreenInfo;

QList<ScreenInfo> ScreenHelper::screens()
{
    const auto& facility = platform::Platform::current().screens;
    return facility ? facility->screens() : QList<ScreenInfo>();
}

std::optional<ScreenInfo> ScreenHelper::resolveMouseScreen()
{
    const auto& facility = platform::Platform::current().screens;
    if (!facility)
        return std::nullopt;
    const QPoint mouse = facility->mouseLocation();
    for (const ScreenInfo& screen : facility->screens()) {
        if (screen.frame.contains(mouse))
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenInfo> ScreenHelper::screenForFrame(const QRect& frame)
{
    const QList<ScreenInfo> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    if (all.size() == 1)
        return all.first();
    const auto overlap = [&frame](const ScreenInfo& screen) {
        const QRect shared = screen.frame.intersected(frame);
        return shared.isEmpty() ? 0LL : qint64(shared.width()) * shared.height();
    };
    ScreenInfo best = all.first();
    qint64 bestOverlap = overlap(best);
    for (const ScreenInfo& screen : all) {
        const qint64 area = overlap(screen);
        if (area > bestOverlap) {
            best = screen;
            bestOverlap = area;
        }
    }
    return best;
}

std::optional<ScreenInfo> ScreenHelper::resolveScreen(const std::optional<platform::RunningApp>& app,
                                                      const PermissionManager& permissions)
{
    if (!app || !permissions.hasDesktopAccess)
        return std::nullopt;
    if (app->pid <= 0 || app->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    const auto& windows = platform::Platform::current().windows;
    if (!windows)
        return std::nullopt;
    if (const auto window = windows->focusedWindow(*app))
        return screenForFrame(window->frame);
    return std::nullopt;
}

std::optional<ScreenInfo> ScreenHelper::resolveTargetScreen(const PermissionManager& permissions)
{
    if (auto screen = resolveMouseScreen())
        return screen;
    if (permissions.hasDesktopAccess) {
        const auto& windows = platform::Platform::current().windows;
        if (windows) {
            if (auto screen = resolveScreen(windows->frontApplication(), permissions))
                return screen;
        }
    }
    return mainOrFirstScreen();
}

std::optional<ScreenInfo> ScreenHelper::mainOrFirstScreen()
{
    const auto& facility = platform::Platform::current().screens;
    if (facility) {
        if (auto main = facility->mainScreen())
            return main;
    }
    const QList<ScreenInfo> all = screens();
    return all.isEmpty() ? std::nullopt : std::optional(all.first());
}
