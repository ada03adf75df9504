#include "platform/x11/X11Session.h"

#include <QGuiApplication>

namespace platform::x11 {

X11Session::X11Session(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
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
        return new X11Session(connection, screen ? screen->root : XCB_NONE);
    }();
    return session;
}

} // namespace platform::x11
