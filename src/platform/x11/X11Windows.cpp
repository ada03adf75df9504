/*
 * Answers which application and window are in front, and moves activation, through window
 * properties read over a borrowed xcb connection. The front window is looked for in a fixed order:
 * the window under the floating panel, the one the window manager marks active, then the client
 * that holds the input focus. An application is carried around as a window id with a process id,
 * and that pair is compared with the server's present state before a window is acted on. Between
 * calls only the atom cache and the panel pair are kept. The queries block until the server
 * answers, so requests are grouped where their number matters.
 */
#include "platform/x11/X11Windows.h"

#include "platform/apps/AppIdentity.h"
#include "platform/apps/PseudoTerminal.h"
#include "platform/x11/XcbReply.h"

#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <deque>

namespace platform::x11 {

namespace {

// WM_CLASS holds two NUL-terminated strings: the instance name, then the class name.
std::pair<QString, QString> splitWmClass(const QByteArray& raw)
{
    // "navigator", NUL, "Firefox", NUL splits into "navigator", "Firefox" and an empty third part
    // that is ignored. An empty value yields one empty part, so both names come back empty.
    const QList<QByteArray> parts = raw.split('\0');
    const QString instance = parts.size() > 0 ? QString::fromLocal8Bit(parts.at(0)) : QString();
    const QString className = parts.size() > 1 ? QString::fromLocal8Bit(parts.at(1)) : QString();
    return {instance, className};
}

// A reply asked for now and read later: requests sent one after another share one round trip. An error
// comes back here instead of going to Qt's event queue; a reply never read is discarded.
template <typename Reply, typename Cookie>
class Pending {
public:
    using ReadReply = Reply* (*)(xcb_connection_t*, Cookie, xcb_generic_error_t**);
    // The request is already sent or buffered when its cookie arrives here. Creating several of
    // these before the first take() is what lets them share a round trip.
    Pending(xcb_connection_t* connection, Cookie cookie, ReadReply read)
        : connection_(connection)
        , cookie_(cookie)
        , read_(read)
    {
    }
    ~Pending()
    {
        // take() has consumed the reply already; otherwise xcb must be told to drop it, or it
        // would keep the unread reply queued when it arrives.
        if (!taken_)
            xcb_discard_reply(connection_, cookie_.sequence);
    }
    // Two copies would own the same sequence number, and one could discard the reply the other
    // still has to read.
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    XcbReply<Reply> take()
    {
        // To be called once per object: reading consumes the reply, and the flag stops the
        // destructor from discarding it again.
        taken_ = true;
        xcb_generic_error_t* error = nullptr;
        XcbReply<Reply> reply(read_(connection_, cookie_, &error));
        // Freeing null is harmless when there was no error. The details are dropped, so the caller
        // learns of a failure only from the null reply.
        std::free(error);
        return reply;
    }

private:
    xcb_connection_t* connection_;
    Cookie cookie_;
    ReadReply read_;
    bool taken_ = false;
};

class PendingProperty {
public:
    // maxLongs counts units of 32 bits: the default of 4096 reads at most 16384 bytes, and a
    // longer value is cut off there.
    PendingProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    uint32_t maxLongs = 4096)
        : reply_(connection, xcb_get_property(connection, 0, window, property, type, 0, maxLongs),
                 &xcb_get_property_reply)
    {
    }
    QByteArray value()
    {
        const XcbReply<xcb_get_property_reply_t> reply = reply_.take();
        // A window that is gone and a property that is not set both read as empty. So does a
        // property of another type than the one asked for, since the server then sends its real
        // type and no bytes.
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        // The bytes are copied, because the reply that holds them is freed on return.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

private:
    Pending<xcb_get_property_reply_t, xcb_get_property_cookie_t> reply_;
};

// The first 32-bit value of a property (a CARDINAL or a WINDOW).
std::optional<uint32_t> firstValue(const QByteArray& raw)
{
    // Fewer than four bytes means there is no value to read, which keeps "not set" apart from a
    // stored 0.
    if (raw.size() < int(sizeof(uint32_t)))
        return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, raw.constData(), sizeof value);
    return value;
}

// Whether a WM_CLIENT_MACHINE value names this machine (taken as yes when unset).
bool isThisMachine(const QByteArray& machine)
{
    const QByteArray name = machine.left(machine.indexOf('\0'));
    return name.isEmpty() || QString::fromLocal8Bit(name) == QSysInfo::machineHostName();
}

bool containsAtom(const QByteArray& atoms, xcb_atom_t wanted)
{
    // The property is an array of 32-bit atoms, so 12 bytes make three entries. An empty property
    // gives an empty range and the answer no.
    const auto* values = reinterpret_cast<const xcb_atom_t*>(atoms.constData());
    return std::find(values, values + atoms.size() / int(sizeof(xcb_atom_t)), wanted)
        != values + atoms.size() / int(sizeof(xcb_atom_t));
}

} // namespace

X11Windows::X11Windows(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
{
}

// An atom keeps its number as long as the server runs, so each name costs a blocking round trip
// only until it has been answered once.
xcb_atom_t X11Windows::atom(const char* name)
{
    const QByteArray key(name);
    if (const auto it = atoms_.constFind(key); it != atoms_.constEnd())
        return it.value();
    // The 0 lets the server create the atom when no client has used the name yet, so a none value
    // here means that the request failed.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(key.size()), name), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failure is not cached, so the next call asks again.
    if (value != XCB_ATOM_NONE)
        atoms_.insert(key, value);
    return value;
}

QByteArray X11Windows::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxLongs)
{
    // An atom that could not be interned reads as an empty property here, without a request that
    // the server would answer with an error.
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return {};
    return PendingProperty(connection_, window, property, type, maxLongs).value();
}

std::optional<uint32_t> X11Windows::cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return firstValue(property(window, name, type, 1));
}

bool X11Windows::windowManagerSupportsActivation()
{
    // Read from the root window at each call instead of being cached, so that a window manager
    // started or replaced meanwhile is noticed.
    return containsAtom(property(root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM), atom("_NET_ACTIVE_WINDOW"));
}

void X11Windows::setFloatingPanel(xcb_window_t panel, xcb_window_t floatsOver)
{
    // Only records the pair. A none value in either place switches the panel rule off, as
    // floatingPanelHost needs both.
    floatingPanel_ = panel;
    floatsOver_ = floatsOver;
}

std::optional<xcb_window_t> X11Windows::floatingPanelHost()
{
    // The two id tests come first, so nothing is sent while no panel is set. The focus may lie in
    // a child of the panel, hence the comparison with its client window; frameOf then makes sure
    // that the window underneath still exists.
    if (floatingPanel_ != XCB_WINDOW_NONE && floatsOver_ != XCB_WINDOW_NONE
        && inputFocusClient().window == floatingPanel_ && frameOf(floatsOver_))
        return floatsOver_;
    return std::nullopt;
}

xcb_window_t X11Windows::markedActiveWindow()
{
    // Interned before the two requests go out, as a first use waits for a round trip of its own.
    const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
    // Asked for together: one round trip.
    PendingProperty supported(connection_, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    PendingProperty active(connection_, root_, activeWindow, XCB_ATOM_WINDOW, 1);
    // Without the entry in _NET_SUPPORTED the active window property is ignored, and its pending
    // reply is discarded on return.
    if (!containsAtom(supported.value(), activeWindow))
        return XCB_WINDOW_NONE;
    return firstValue(active.value()).value_or(XCB_WINDOW_NONE);
}

xcb_window_t X11Windows::activeClientWindow()
{
    if (const auto host = floatingPanelHost())
        return *host;
    // Some window managers leave the property naming a window that is gone once the active client
    // quits with nothing else to focus.
    if (const xcb_window_t active = markedActiveWindow(); active != XCB_WINDOW_NONE && exists(active))
        return active;
    // Reached when the window manager has no active-window support, marks nothing, or marks a
    // window that no longer exists.
    return inputFocusClientWindow();
}

bool X11Windows::exists(xcb_window_t window)
{
    // Every window has a geometry, so a null reply is taken to mean that the window is gone. The
    // answer may be outdated by the next request, and callers still have to cope with a window
    // that vanishes.
    return XcbReply<xcb_get_geometry_reply_t>(
               xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr))
        != nullptr;
}

xcb_window_t X11Windows::inputFocusClientWindow()
{
    return inputFocusClient().window;
}

X11Windows::ClientWindow X11Windows::inputFocusClient()
{
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // These focus values name no client: no focus at all, focus that follows the pointer, or the
    // root window itself. The empty result has no window and process id 0.
    if (!reply || reply->focus == XCB_WINDOW_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT
        || reply->focus == root_)
        return {};
    return clientWindowOf(reply->focus);
}

// Climbs from the given window towards the root and stops at the first level with a WM_CLASS. With
// the focus in window 30, inside client 20, inside the frame 10 of a window manager, 30 has no
// class and the climb ends at 20.
X11Windows::ClientWindow X11Windows::clientWindowOf(xcb_window_t window)
{
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    ClientWindow topLevel;
    for (xcb_window_t current = window; current != XCB_WINDOW_NONE && current != root_;) {
        // A level's class, process id and parent are asked for together: one round trip per level.
        PendingProperty wmClass(connection_, current, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
        PendingProperty pid(connection_, current, pidAtom, XCB_ATOM_CARDINAL, 1);
        Pending<xcb_query_tree_reply_t, xcb_query_tree_cookie_t> tree(
            connection_, xcb_query_tree(connection_, current), &xcb_query_tree_reply);
        // When this level is the client, the tree reply is never read and its destructor discards
        // it.
        const bool isClient = !wmClass.value().isEmpty();
        const ClientWindow here{current, firstValue(pid.value()).value_or(0)};
        if (isClient)
            return here;
        const XcbReply<xcb_query_tree_reply_t> parent = tree.take();
        // The window vanished during the climb. Nothing is returned rather than a level below the
        // client.
        if (!parent)
            return {};
        // Remembers the last level before the root: when no level has a class, the direct child of
        // the root is the answer.
        topLevel = here;
        current = parent->parent;
    }
    return topLevel;
}

qint64 X11Windows::pidOf(xcb_window_t window)
{
    // 0 stands for an unset property as well as for a window that is gone, so callers must not
    // treat two zeros as the same process.
    return cardinal(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).value_or(0);
}

QString X11Windows::titleOf(xcb_window_t window)
{
    const QByteArray netName = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!netName.isEmpty())
        return QString::fromUtf8(netName);
    // Clients such as xterm set only the ICCCM name: Latin-1 (STRING), or UTF-8 from some toolkits.
    const QByteArray latin1 = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!latin1.isEmpty())
        return QString::fromLatin1(latin1);
    // A WM_NAME of type UTF8_STRING came back empty from the STRING request above, so it is asked
    // for once more under its own type. With no name at all the title is empty.
    return QString::fromUtf8(property(window, XCB_ATOM_WM_NAME, atom("UTF8_STRING")));
}

std::optional<QRect> X11Windows::frameOf(xcb_window_t window)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry)
        return std::nullopt;
    // The geometry's own position is relative to the parent, which is the window manager's frame
    // once a window is reparented. Translating the window's corner 0,0 to the root gives the
    // position on the screen.
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    uint32_t extents[4] = {0, 0, 0, 0};
    const QByteArray raw = property(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    // When the extents are missing or short they stay zero, and the result is the client area
    // alone.
    if (raw.size() >= int(sizeof extents))
        std::memcpy(extents, raw.constData(), sizeof extents);
    // A client at 104,130 of 800 by 600 with extents 4, 4, 30, 4 gives a frame at 100,100 of 808
    // by 634.
    return QRect(origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
                 geometry->width + int(extents[0] + extents[1]), geometry->height + int(extents[2] + extents[3]));
}

std::optional<RunningApp> X11Windows::describe(xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    // Asked for together: one round trip. The geometry only tells whether the window still exists.
    Pending<xcb_get_geometry_reply_t, xcb_get_geometry_cookie_t> geometry(
        connection_, xcb_get_geometry(connection_, window), &xcb_get_geometry_reply);
    PendingProperty wmClass(connection_, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
    PendingProperty pid(connection_, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    // Read first: for a window that is gone, the two property replies are discarded unread.
    if (!geometry.take())
        return std::nullopt;
    const auto [instance, className] = splitWmClass(wmClass.value());
    RunningApp app;
    app.pid = firstValue(pid.value()).value_or(0);
    app.window = window;
    // The class name is preferred and the instance name fills in when it is empty. The identifier
    // and the shown name are both derived from this choice.
    app.wmClass = className.isEmpty() ? instance : className;
    app.bundleIdentifier = AppIdentity::bundleIdentifier(app.wmClass);
    app.localizedName = app.wmClass;
    return app;
}

std::optional<RunningApp> X11Windows::frontApplication()
{
    if (!connection_)
        return std::nullopt;
    // The same order as in activeClientWindow, but describe() itself finds out whether the marked
    // window is gone, which saves a separate exists() request. The two must be kept in step.
    if (const auto host = floatingPanelHost())
        return describe(*host);
    // A marked window that is gone describes nothing (see activeClientWindow).
    if (const xcb_window_t active = markedActiveWindow(); active != XCB_WINDOW_NONE)
        if (auto app = describe(active))
            return app;
    return describe(inputFocusClientWindow());
}

bool X11Windows::belongsTo(xcb_window_t window, const RunningApp& app)
{
    if (window == XCB_WINDOW_NONE)
        return false;
    // The server can give the id of a closed window to a new one, so an equal id is not enough
    // when the process id is known.
    if (window == app.window)
        return app.pid == 0 || pidOf(window) == app.pid;
    // Without a process id only the window itself can match; otherwise every window that names no
    // process would seem to belong to the application.
    return app.pid != 0 && pidOf(window) == app.pid;
}

// The same rule as the overload above, on a process id that came with the climb, so no request is
// sent. A change to one must be made in both.
bool X11Windows::belongsTo(const ClientWindow& client, const RunningApp& app)
{
    if (client.window == XCB_WINDOW_NONE)
        return false;
    if (client.window == app.window)
        return app.pid == 0 || client.pid == app.pid;
    return app.pid != 0 && client.pid == app.pid;
}

xcb_window_t X11Windows::windowFor(const RunningApp& app)
{
    // For an application without a process id belongsTo accepts the window unasked, so it is
    // frameOf that notices when the window is gone.
    if (app.window != XCB_WINDOW_NONE && frameOf(app.window) && belongsTo(app.window, app))
        return app.window;
    if (app.pid == 0)
        return XCB_WINDOW_NONE;
    const QByteArray clients = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const auto* windows = reinterpret_cast<const xcb_window_t*>(clients.constData());
    for (int i = 0; i < clients.size() / int(sizeof(xcb_window_t)); ++i) {
        // One round trip per window until the first match. EWMH lists clients in the order they
        // were first mapped, so the oldest window of the process wins.
        if (pidOf(windows[i]) == app.pid)
            return windows[i];
    }
    return XCB_WINDOW_NONE;
}

std::optional<WindowInfo> X11Windows::focusedWindow(const RunningApp& app)
{
    if (!connection_)
        return std::nullopt;
    xcb_window_t window = activeClientWindow();
    // The active window is preferred, as it is the right one among several of the same
    // application. Only when another application is in front does windowFor choose.
    if (!belongsTo(window, app))
        window = windowFor(app);
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    const std::optional<QRect> frame = frameOf(window);
    // The window may have closed since it was chosen.
    if (!frame)
        return std::nullopt;
    return WindowInfo{window, titleOf(window), *frame};
}

bool X11Windows::activate(const RunningApp& app)
{
    if (!connection_)
        return false;
    const xcb_window_t window = windowFor(app);
    if (window == XCB_WINDOW_NONE)
        return false;
    if (windowManagerSupportsActivation()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // source indication: a pager, which window managers obey
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = activeClientWindow();
        // The message goes to the root window with the substructure masks, which is how EWMH has
        // it reach the window manager.
        const auto cookie = xcb_send_event_checked(
            connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
        // Waits for the server's verdict. No error means the event was accepted, not that the
        // window manager has activated the window yet.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        return !error;
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Without window manager support the window is raised and focused directly. The raise is not
    // checked; the result reports only the focus request.
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The server refuses the focus for a window that is not viewable, and the result is then
    // false. If the window is hidden later, the focus reverts to its parent.
    const auto cookie = xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
    return !error;
}

std::optional<QRect> X11Windows::windowFrame(quint32 window)
{
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return frameOf(window);
}

bool X11Windows::holdsPseudoTerminal(const RunningApp& app)
{
    // A process id names a process of the client's own machine only.
    return connection_ && app.pid > 0 && runsHere(app.window) && PseudoTerminal::masterHeldBy(app.pid);
}

QStringList X11Windows::windowClasses(const RunningApp& app)
{
    if (!connection_)
        return {};
    // Without a process id no other window can be tied to the application, so its own class is all
    // there is.
    if (app.pid <= 0)
        return app.wmClass.isEmpty() ? QStringList() : QStringList{app.wmClass};
    const QByteArray clients = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const auto* windows = reinterpret_cast<const xcb_window_t*>(clients.constData());
    const int count = clients.size() / int(sizeof(xcb_window_t));
    // Every window's process id, machine and class asked for at once: one round trip. (A deque: the
    // pending replies never move.)
    struct Window {
        // Constructing the members sends the three requests. They can be neither copied nor moved,
        // which is why the entries are built in place.
        Window(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom)
            : pid(connection, window, pidAtom, XCB_ATOM_CARDINAL, 1)
            , machine(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64)
            , wmClass(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64)
        {
        }
        PendingProperty pid;
        PendingProperty machine;
        PendingProperty wmClass;
    };
    std::deque<Window> replies;
    // Interned ahead of the loop, so that no blocking request falls between the batched ones.
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (int i = 0; i < count; ++i)
        replies.emplace_back(connection_, windows[i], pidAtom);
    QStringList classes{app.wmClass};
    for (Window& window : replies) {
        // A window without a process id yields no value here, which equals no number, so it is
        // passed over.
        const bool sameProcess = firstValue(window.pid.value()) == uint32_t(app.pid);
        if (!isThisMachine(window.machine.value()) || !sameProcess)
            continue;
        const auto [instance, className] = splitWmClass(window.wmClass.value());
        const QString name = className.isEmpty() ? instance : className;
        // With the own class "Foo" and windows of classes "Foo", "Bar" and none, the list ends as
        // "Foo", "Bar", once the empty name is removed below.
        if (!classes.contains(name))
            classes.append(name);
    }
    classes.removeAll(QString());
    return classes;
}

bool X11Windows::runsHere(xcb_window_t window)
{
    return isThisMachine(property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64));
}

bool X11Windows::hasInputFocus(const RunningApp& app)
{
    if (!connection_)
        return false;
    // Looks at the real input focus only, not at the marked window or the panel rule. While the
    // floating panel of another process has the keyboard, this is false for the application that
    // frontApplication() reports.
    return belongsTo(inputFocusClient(), app);
}

} // namespace platform::x11
