#include "platform/fake/FakePlatform.h"

namespace platform::fake {

void FakePlatform::install()
{
    Platform platform;
    platform.clock = time;
    platform.scheduler = time;
    platform.windows = windows;
    platform.secrets = secrets;
    platform.workspace = workspace;
    platform.clipboard = clipboard;
    platform.permissions = permissions;
    platform.eventTap = eventTap;
    platform.desktop = desktop;
    platform.screens = screens;
    platform.keyboard = keyboard;
    platform.hotKeys = hotKeys;
    Platform::install(std::move(platform));
}

} // namespace platform::fake
