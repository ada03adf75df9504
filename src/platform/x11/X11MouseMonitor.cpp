/*
 * Opens a second X connection, listens there for raw button presses and hands left and right ones
 * to a handler, with the pointer's position and whether the program's own window lies under it.
 * start() connects if needed and stores the handler; a socket notifier then drives readEvents(),
 * which empties the event queue and passes matching presses to report(). The handler may call
 * stop() from inside that chain, so the connection can be gone when it returns.
 */
#include "platform/x11/X11MouseMonitor.h"

#include "platform/x11/XInputRaw.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xinput.h>

#include <QCoreApplication>
#include <cstring>
#include <unistd.h>

namespace platform::x11 {

namespace {

constexpr uint32_t leftButton = 1;
constexpr uint32_t rightButton = 3;
// Windows nest a few levels deep at most (a frame, its client, a toolkit's inner windows).
constexpr int maximumDepth = 8;

} // namespace

X11MouseMonitor::~X11MouseMonitor()
{
    disconnect();
}

bool X11MouseMonitor::start(Handler handler)
{
    // A second start() keeps the open connection and only replaces the handler.
    if (!connection_ && !connect())
        return false;
    handler_ = std::move(handler);
    return true;
}

void X11MouseMonitor::stop()
{
    handler_ = nullptr;
    disconnect();
}

bool X11MouseMonitor::connect()
{
    if (!QCoreApplication::instance() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() never returns null; a failed connection is still an object that must be
    // released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The number comes from DISPLAY: ":0.1" gives 1, so the iterator steps once to the second
    // screen.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    root_ = screens.data->root;
    const std::optional<uint8_t> opcode = selectRawInput(connection, root_, 2, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
    if (!opcode) {
        xcb_disconnect(connection);
        return false;
    }
    inputOpcode_ = *opcode;
    const char pidName[] = "_NET_WM_PID";
    XcbReply<xcb_intern_atom_reply_t> pid(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(pidName)), pidName), nullptr));
    // Without the atom, presses are still reported, but none counts as being on an own window.
    pidAtom_ = pid ? pid->atom : xcb_atom_t(XCB_ATOM_NONE);
    xcb_flush(connection);

    // Stored only after the setup has succeeded, so a failed start() leaves it null and a later
    // one tries afresh.
    connection_ = connection;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    return true;
}

void X11MouseMonitor::disconnect()
{
    // The handler of a press may stop the monitor while the notifier is reporting: it goes later.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    // The notifier is disabled by now, so it no longer watches the descriptor that this closes.
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11MouseMonitor::readEvents()
{
    // Waiting for replies in report() can make xcb read further events into its own queue, for
    // which the socket would not signal again; hence the loop until nothing is left. The condition
    // is checked each round because the handler may have disconnected.
    while (connection_) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
        if (!event)
            break;
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != inputOpcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            continue;
        const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event.get());
        if (press->detail == leftButton || press->detail == rightButton)
            report(press->detail);
    }
    // A broken connection would keep its socket readable and wake the notifier again and again.
    if (connection_ && xcb_connection_has_error(connection_))
        disconnect();
}

void X11MouseMonitor::report(uint32_t button)
{
    // The raw event carries no root position, so the pointer is asked for now; `child` is the
    // top-level window under it.
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    if (!pointer || !handler_)
        return;
    MousePress press;
    press.button = button == leftButton ? MousePress::Button::left : MousePress::Button::right;
    press.location = QPoint(pointer->root_x, pointer->root_y);
    press.isOnOwnWindow = isOwnWindowUnderPointer(pointer->child);
    // The handler may stop the monitor; it is copied so it outlives that.
    const Handler handler = handler_;
    handler(press);
}

bool X11MouseMonitor::isOwnWindowUnderPointer(xcb_window_t topLevel)
{
    // Each query names the child under the pointer, one level further down. With a window
    // manager's frame on top, the frame fails the test and the client inside it can still match.
    xcb_window_t window = topLevel;
    for (int depth = 0; window != XCB_WINDOW_NONE && depth < maximumDepth; ++depth) {
        if (belongsToThisProcess(window))
            return true;
        XcbReply<xcb_query_pointer_reply_t> inner(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, window), nullptr));
        window = inner ? inner->child : xcb_window_t(XCB_WINDOW_NONE);
    }
    return false;
}

bool X11MouseMonitor::belongsToThisProcess(xcb_window_t window)
{
    if (pidAtom_ == XCB_ATOM_NONE)
        return false;
    // The length is counted in 32-bit units, so 1 asks for the 4 bytes checked below.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(uint32_t)))
        return false;
    uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return pid == uint32_t(::getpid());
}

} // namespace platform::x11
