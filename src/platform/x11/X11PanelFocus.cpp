#include "platform/x11/X11PanelFocus.h"

#include "platform/x11/X11Windows.h"
#include "platform/x11/XcbReply.h"

namespace platform::x11 {

X11PanelFocus::X11PanelFocus(xcb_connection_t* connection, std::shared_ptr<X11Windows> windows)
    : connection_(connection)
    , windows_(std::move(windows))
{
}

bool X11PanelFocus::take(quint32 window)
{
    if (!connection_ || window == XCB_WINDOW_NONE)
        return false;
    if (windows_) {
        const std::optional<RunningApp> front = windows_->frontApplication();
        windows_->setFloatingPanel(window, front && front->window != window ? front->window : xcb_window_t(XCB_WINDOW_NONE));
    }
    // The current time, not Qt's last known server time: the hot key that opened the panel was consumed
    // before Qt saw it, and a focus change stamped earlier than the last one is ignored by the server.
    const auto cookie = xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
    return !error;
}

bool X11PanelFocus::holds(quint32 window)
{
    if (!connection_)
        return false;
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply && reply->focus == window;
}

} // namespace platform::x11
