/*
 * Keeps the program's single set of platform facilities and hands them out through free accessor
 * functions. install() has to run before the accessors are used, since until then the slot holds a
 * Platform with null pointers that they would dereference.
 */
#include "platform/Platform.h"

namespace platform {

namespace {
Platform& slot()
{
    static Platform platform;
    return platform;
}
} // namespace

Platform& Platform::current()
{
    return slot();
}

void Platform::install(Platform platform)
{
    // Replaces the whole set at once; references taken earlier do not keep the old facilities
    // alive.
    slot() = std::move(platform);
}

Clock& clock() { return *Platform::current().clock; }
Scheduler& scheduler() { return *Platform::current().scheduler; }
Windows& windows() { return *Platform::current().windows; }
Clipboard& clipboard() { return *Platform::current().clipboard; }
Keyboard& keyboard() { return *Platform::current().keyboard; }
HotKeys& hotKeys() { return *Platform::current().hotKeys; }
Permissions& permissions() { return *Platform::current().permissions; }
EventTap& eventTap() { return *Platform::current().eventTap; }
Desktop& desktop() { return *Platform::current().desktop; }
Screens& screens() { return *Platform::current().screens; }
SecretService& secrets() { return *Platform::current().secrets; }
Workspace& workspace() { return *Platform::current().workspace; }
MouseMonitor& mouseMonitor() { return *Platform::current().mouseMonitor; }
PanelFocus& panelFocus() { return *Platform::current().panelFocus; }
KeyMap& keyMap() { return *Platform::current().keyMap; }
RegionCapture& regionCapture() { return *Platform::current().regionCapture; }
// Returns a shared pointer instead of a reference, so a caller's recognizer outlives a later
// install().
std::shared_ptr<TextRecognizer> textRecognizer() { return Platform::current().textRecognizer; }
AccessibleFocus& accessibleFocus() { return *Platform::current().accessibleFocus; }

} // namespace platform
