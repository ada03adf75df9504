#include "platform/x11/X11EventTap.h"

#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11KeySyms.h"
#include "platform/x11/X11Session.h"

#include <QCoreApplication>
#include <cstdlib>

namespace platform::x11 {

namespace {

// The grab must hold whatever the lock keys say: none, Caps Lock, Num Lock (Mod2) and both.
constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

X11EventTap::~X11EventTap()
{
    remove();
}

bool X11EventTap::install(Handler handler)
{
    if (handler_ || !X11Session::instance() || !QCoreApplication::instance())
        return false;
    handler_ = std::move(handler);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (wantsEscape_)
        grabEscape();
    return true;
}

void X11EventTap::remove()
{
    if (!handler_)
        return;
    ungrabEscape();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    handler_ = nullptr;
}

void X11EventTap::setEscapeGrabbed(bool grabbed)
{
    wantsEscape_ = grabbed;
    if (!handler_)
        return;
    if (grabbed)
        grabEscape();
    else
        ungrabEscape();
}

QList<xcb_keycode_t> X11EventTap::escapeKeycodes() const
{
    return X11Session::instance()->keyMap()->keycodes(*X11KeySyms::keysym(Qt::Key_Escape));
}

void X11EventTap::grabEscape()
{
    if (!grabbedKeycodes_.isEmpty())
        return;
    X11Session* session = X11Session::instance();
    xcb_connection_t* connection = session->connection();
    for (xcb_keycode_t code : escapeKeycodes()) {
        bool taken = true;
        for (quint16 variant : lockVariants) {
            // Keyboard mode "sync": the keyboard waits for our decision on every grabbed press. Without
            // owner events every grabbed press is reported on the root window, also while one of our own
            // windows has the focus, so none can slip past the decision and leave the keyboard frozen.
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_grab_key_checked(connection, 0, session->rootWindow(), variant, code,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
            if (error) {
                // Another client holds Escape: this tap does without it.
                taken = false;
                std::free(error);
            }
        }
        if (taken)
            grabbedKeycodes_.append(code);
        else
            for (quint16 variant : lockVariants)
                xcb_ungrab_key(connection, code, session->rootWindow(), variant);
    }
    xcb_flush(connection);
}

void X11EventTap::ungrabEscape()
{
    if (grabbedKeycodes_.isEmpty())
        return;
    X11Session* session = X11Session::instance();
    for (xcb_keycode_t code : std::as_const(grabbedKeycodes_))
        for (quint16 variant : lockVariants)
            xcb_ungrab_key(session->connection(), code, session->rootWindow(), variant);
    grabbedKeycodes_.clear();
    xcb_flush(session->connection());
}

bool X11EventTap::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !handler_ || grabbedKeycodes_.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    X11Session* session = X11Session::instance();
    if (key->event != session->rootWindow() || !grabbedKeycodes_.contains(key->detail))
        return false;
    if (type == XCB_KEY_RELEASE)
        return true; // the release that ends our grab; nobody else saw the press either way

    InputEvent input;
    input.type = InputEvent::Type::keyDown;
    input.key = Qt::Key_Escape;
    input.location = QPoint(key->root_x, key->root_y);
    const bool passOn = handler_(input).has_value();
    xcb_allow_events(session->connection(), passOn ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD,
                     key->time);
    xcb_flush(session->connection());
    return true;
}

} // namespace platform::x11
