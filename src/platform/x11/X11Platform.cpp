#include "platform/x11/X11Platform.h"

#include "platform/SystemClock.h"
#include "platform/TimerScheduler.h"
#include "platform/x11/LibsecretService.h"
#include "platform/x11/X11Workspace.h"

namespace platform::x11 {

Platform makeX11Platform()
{
    Platform platform;
    platform.clock = std::make_shared<SystemClock>();
    platform.scheduler = std::make_shared<TimerScheduler>();
    platform.secrets = std::make_shared<LibsecretService>();
    platform.workspace = std::make_shared<X11Workspace>();
    return platform;
}

} // namespace platform::x11
