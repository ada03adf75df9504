/*
 * Resolves a display by trying one hint after another. resolveTargetScreen() takes the mouse
 * position, then the front application's window through resolveScreen() and screenForFrame(), then
 * mainOrFirstScreen(); a step without an answer gives nullopt and hands over to the next, so the
 * result is empty only when no screen is known. Nothing is cached here, so the screens are queried
 * anew on each call.
 */
#include "system/ScreenHelper.h"

#include "system/PermissionManager.h"
#include "platform/Screens.h"
#include "platform/Windows.h"

#include <QCoreApplication>

using platform::ScreenInfo;

QList<ScreenInfo> ScreenHelper::screens()
{
    return platform::screens().screens();
}

std::optional<ScreenInfo> ScreenHelper::resolveMouseScreen()
{
    platform::Screens& facility = platform::screens();
    const QPoint mouse = facility.mouseLocation();
    for (const ScreenInfo& screen : facility.screens()) {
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
    // Multiplies in 64 bits, as the product of two int sides could overflow.
    const auto overlap = [&frame](const ScreenInfo& screen) {
        const QRect shared = screen.frame.intersected(frame);
        return shared.isEmpty() ? 0LL : qint64(shared.width()) * shared.height();
    };
    ScreenInfo best = all.first();
    qint64 bestOverlap = overlap(best);
    for (const ScreenInfo& screen : all) {
        const qint64 area = overlap(screen);
        // Strictly greater lets the earlier screen keep a tie. With two 1920x1080 screens side by
        // side, a 1000x500 frame at x 1500 shares 420x500 = 210000 with the first and 580x500 =
        // 290000 with the second, which wins.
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
    if (!app || !permissions.hasDesktopAccess())
        return std::nullopt;
    if (app->pid <= 0 || app->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    if (const auto window = platform::windows().focusedWindow(*app))
        return screenForFrame(window->frame);
    return std::nullopt;
}

std::optional<ScreenInfo> ScreenHelper::resolveTargetScreen(const PermissionManager& permissions)
{
    if (auto screen = resolveMouseScreen())
        return screen;
    // Spares the query for the front application when resolveScreen() would refuse anyway.
    if (permissions.hasDesktopAccess()) {
        if (auto screen = resolveScreen(platform::windows().frontApplication(), permissions))
            return screen;
    }
    return mainOrFirstScreen();
}

std::optional<ScreenInfo> ScreenHelper::mainOrFirstScreen()
{
    if (auto main = platform::screens().mainScreen())
        return main;
    const QList<ScreenInfo> all = screens();
    return all.isEmpty() ? std::nullopt : std::optional(all.first());
}
