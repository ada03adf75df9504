#pragma once

#include "platform/AccessibleFocus.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/KeyMap.h"
#include "platform/Keyboard.h"
#include "platform/MouseMonitor.h"
#include "platform/PanelFocus.h"
#include "platform/Desktop.h"
#include "platform/EventTap.h"
#include "platform/Permissions.h"
#include "platform/RegionCapture.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/SecretService.h"
#include "platform/TextRecognizer.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

#include <memory>

namespace platform {

// The facilities the program uses of the desktop, behind interfaces. The platforms' factories make every
// one of them (main() installs the X11 ones; unit tests the recording fakes of platform/fake), so none is
// ever null: a facility without a desktop session reports itself unavailable instead. Code reaches a
// facility through the accessor its own header declares (platform::clock(), ...); only the factories and
// main() include this header.
class Platform {
public:
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<Windows> windows;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Keyboard> keyboard;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<Permissions> permissions;
    std::shared_ptr<EventTap> eventTap;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<SecretService> secrets;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<MouseMonitor> mouseMonitor;
    std::shared_ptr<PanelFocus> panelFocus;
    std::shared_ptr<KeyMap> keyMap;
    std::shared_ptr<RegionCapture> regionCapture;
    std::shared_ptr<TextRecognizer> textRecognizer;
    std::shared_ptr<AccessibleFocus> accessibleFocus;

    static Platform& current();
    static void install(Platform platform);
};

} // namespace platform
