#pragma once

#include "platform/RunningApp.h"
#include "platform/Screens.h"
#include "platform/Windows.h"

#include <QRect>
#include <optional>

class PermissionManager;

// Chooses the display for the program's floating windows: the one under the mouse first, else the one
// showing the front application's window. All frames are global coordinates (top-left origin, y down).
class ScreenHelper {
public:
    ScreenHelper() = delete;

    // The screen under the mouse pointer.
    static std::optional<platform::ScreenInfo> resolveMouseScreen();
    // The screen that shows most of the frame; the earlier screen wins a tie, and a frame on no screen
    // gives the first screen.
    static std::optional<platform::ScreenInfo> screenForFrame(const QRect& frame);
    // The screen of the application's focused, else main, window; none without desktop access, for this
    // program itself, or when no window can be read.
    static std::optional<platform::ScreenInfo> resolveScreen(const std::optional<platform::RunningApp>& app,
                                                             const PermissionManager& permissions);
    // The screen for a new floating window: the mouse's, the front application's, the main, the first.
    static std::optional<platform::ScreenInfo> resolveTargetScreen(const PermissionManager& permissions);
    // The main screen, else the first one; none without screens.
    static std::optional<platform::ScreenInfo> mainOrFirstScreen();

private:
    static QList<platform::ScreenInfo> screens();
};
