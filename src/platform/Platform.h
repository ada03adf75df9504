#pragma once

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

// The facilities the program uses of the desktop, behind interfaces. main() installs the X11 ones;
// unit tests install the recording fakes of platform/fake. Each facility is reached through the
// shorthand below it (platform::clock(), ...).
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
    // May be null; callers then see no screens.
    std::shared_ptr<Screens> screens;
    std::shared_ptr<SecretService> secrets;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<MouseMonitor> mouseMonitor;
    std::shared_ptr<PanelFocus> panelFocus;
    std::shared_ptr<KeyMap> keyMap;
    std::shared_ptr<RegionCapture> regionCapture;
    std::shared_ptr<TextRecognizer> textRecognizer;

    static Platform& current();
    static void install(Platform platform);
};

inline Clock& clock() { return *Platform::current().clock; }
inline Scheduler& scheduler() { return *Platform::current().scheduler; }
inline Windows& windows() { return *Platform::current().windows; }
inline Clipboard& clipboard() { return *Platform::current().clipboard; }
inline Keyboard& keyboard() { return *Platform::current().keyboard; }
inline HotKeys& hotKeys() { return *Platform::current().hotKeys; }
inline Permissions& permissions() { return *Platform::current().permissions; }
inline EventTap& eventTap() { return *Platform::current().eventTap; }
inline Desktop& desktop() { return *Platform::current().desktop; }
inline SecretService& secrets() { return *Platform::current().secrets; }
inline Workspace& workspace() { return *Platform::current().workspace; }
inline MouseMonitor& mouseMonitor() { return *Platform::current().mouseMonitor; }
inline PanelFocus& panelFocus() { return *Platform::current().panelFocus; }
inline KeyMap& keyMap() { return *Platform::current().keyMap; }
inline RegionCapture& regionCapture() { return *Platform::current().regionCapture; }

} // namespace platform
