/*
 * Hands the fakes to the program as its platform. The pointers are shared, so a test goes on
 * steering the same objects after installation.
 */
#include "platform/fake/FakePlatform.h"

namespace platform::fake {

void FakePlatform::install()
{
    Platform platform;
    platform.clock = time;
    // The same object as the clock, so scheduled work and recorded timestamps follow one time.
    platform.scheduler = time;
    platform.windows = windows;
    platform.clipboard = clipboard;
    platform.keyboard = keyboard;
    platform.hotKeys = hotKeys;
    platform.permissions = permissions;
    platform.eventTap = eventTap;
    platform.desktop = desktop;
    platform.screens = screens;
    platform.secrets = secrets;
    platform.workspace = workspace;
    platform.mouseMonitor = mouseMonitor;
    platform.panelFocus = panelFocus;
    platform.keyMap = keyMap;
    platform.regionCapture = regionCapture;
    platform.textRecognizer = textRecognizer;
    platform.accessibleFocus = accessibleFocus;
    Platform::install(std::move(platform));
}

} // namespace platform::fake
