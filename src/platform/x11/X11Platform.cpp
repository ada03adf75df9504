/*
 * Builds the set of facilities for an X11 desktop and returns it by value. Those that take no
 * connection here are created first; the session then supplies the connection, root window and key
 * map that the others receive in their constructors. The same objects are made with or without a
 * session, so callers need no separate path.
 */
#include "platform/x11/X11Platform.h"

#include "platform/atspi/AtspiFocus.h"
#include "platform/capture/ToolRegionCapture.h"
#include "platform/libsecret/LibsecretService.h"
#include "platform/runtime/SystemClock.h"
#include "platform/runtime/TimerScheduler.h"
#include "platform/tesseract/TesseractRecognizer.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11Permissions.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11MouseMonitor.h"
#include "platform/x11/X11PanelFocus.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/X11Workspace.h"

namespace platform::x11 {

// Call this only once the QGuiApplication exists: X11Session::instance() keeps its first answer,
// so a call made too early would leave the whole run without a session.
Platform makeX11Platform()
{
    Platform platform;
    platform.clock = std::make_shared<SystemClock>();
    platform.scheduler = std::make_shared<TimerScheduler>();
    platform.permissions = std::make_shared<X11Permissions>();
    platform.eventTap = std::make_shared<X11EventTap>();
    platform.desktop = std::make_shared<X11Desktop>();
    platform.screens = std::make_shared<X11Screens>();
    platform.secrets = std::make_shared<libsecret::LibsecretService>();
    platform.workspace = std::make_shared<X11Workspace>();
    platform.mouseMonitor = std::make_shared<X11MouseMonitor>();
    platform.regionCapture = ToolRegionCapture::fromEnvironment();
    platform.textRecognizer = std::make_shared<tesseract::TesseractRecognizer>();
    platform.accessibleFocus = std::make_shared<atspi::AtspiFocus>();
    // Without an X11 session every facility still exists and reports itself unavailable: no front
    // application, no keys sent, no hot keys.
    X11Session* session = X11Session::instance();
    xcb_connection_t* connection = session ? session->connection() : nullptr;
    const xcb_window_t root = session ? session->rootWindow() : xcb_window_t(XCB_WINDOW_NONE);
    const auto windows = std::make_shared<X11Windows>(connection, root);
    // X11PanelFocus gets this same object below, so what it records about the floating panel
    // reaches the one that callers use through platform.windows.
    platform.windows = windows;
    // One key map for the session: the keys pressed, the hot keys' grabs and the panel's digits.
    const std::shared_ptr<X11KeyMap> keyMap = session ? session->keyMap() : std::make_shared<X11KeyMap>(nullptr);
    // Sharing matters for changes too: one invalidation makes every holder look keys up in the new
    // mapping.
    platform.keyMap = keyMap;
    platform.keyboard = std::make_shared<X11Keyboard>(connection, root, keyMap);
    platform.hotKeys = std::make_shared<X11HotKeys>(connection, root, keyMap);
    platform.clipboard = std::make_shared<X11Clipboard>(connection);
    platform.panelFocus = std::make_shared<X11PanelFocus>(connection, windows);
    return platform;
}

} // namespace platform::x11
