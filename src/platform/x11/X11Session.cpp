/*
 * Wraps the X connection that Qt already holds, together with the root window, an Xwayland check
 * and the key map, in one object for the whole process. instance() searches on its first call and
 * keeps the result, null included.
 */
#include "platform/x11/X11Session.h"

#include "platform/x11/X11KeyMap.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

bool serverHasExtension(xcb_connection_t* connection, const char* name)
{
    // Waits for the server's reply; a failed query counts as the extension being absent.
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

} // namespace

X11Session::X11Session(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
    // Xwayland announces itself with an extension of its own; a client started from a Wayland session
    // also inherits the session's WAYLAND_DISPLAY.
    , xwayland_(serverHasExtension(connection, "XWAYLAND") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    , keyMap_(std::make_shared<X11KeyMap>(connection))
{
}

X11Session* X11Session::instance()
{
    static X11Session* session = []() -> X11Session* {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        xcb_connection_t* connection = x11->connection();
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        // Never deleted, so the key map it holds keeps following mapping changes for the rest of
        // the run.
        return new X11Session(connection, screen ? screen->root : XCB_NONE);
    }();
    return session;
}

} // namespace platform::x11
