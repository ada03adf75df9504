#include "platform/x11/X11HotKeys.h"

#include "platform/x11/X11KeySyms.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XInputRaw.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xinput.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>

namespace platform::x11 {

X11HotKeys::X11HotKeys(xcb_connection_t* connection, xcb_window_t root, std::shared_ptr<X11KeyMap> keyMap)
    : connection_(connection)
    , root_(root)
    , keyMap_(connection && !keyMap ? std::make_shared<X11KeyMap>(connection) : std::move(keyMap))
{
    if (!connection_)
        return;
    selectRawKeyPresses();
    QObject::connect(keyMap_.get(), &X11KeyMap::changed, &context_, [this] { grabAgain(); });
    // Qt's event loop brings the events of its own connection only: those of another one would come out of
    // order with it (a raw press heard before the core press it stands for).
    if (const X11Session* session = X11Session::instance(); session && session->connection() == connection_)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    // Once the application object is gone, so is the connection Qt held (and its grabs with it).
    if (!connection_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const QList<Grab>& grabs : std::as_const(grabs_))
        ungrab(grabs);
    xcb_flush(connection_);
}

// Raw key presses reach the client that selected them on the root window whatever the focus (from XInput
// 2.1 on), each just before the press it stands for, and the server's auto-repeat makes none: a raw press
// of the fired key tells a new press of it from an auto-repeat exactly, however late the event loop runs.
// (Releases would not do: while the press's own grab is still ours, the server keeps raw events from us.)
void X11HotKeys::selectRawKeyPresses()
{
    if (const auto opcode = selectRawInput(connection_, root_, 4, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS))
        inputOpcode_ = *opcode;
}

uint16_t X11HotKeys::maskFor(Qt::KeyboardModifiers modifiers, const X11KeyMap::ModifierMasks& masks) const
{
    uint16_t mask = 0;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= masks.alt;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= masks.super;
    return mask;
}

int X11HotKeys::registerHotKey(Id id, QKeyCombination keys)
{
    unregisterHotKey(id);
    if (!connection_)
        return statusUnavailable;
    const int status = grab(id, keys);
    if (status == 0)
        combinations_.insert(id, keys);
    return status;
}

// The keysym grabbed and the X modifiers held with it (Alt and Super stand on whichever of Mod1 to Mod5
// the keyboard map gives them).
QString X11HotKeys::describe(QKeyCombination keys) const
{
    const std::optional<xcb_keysym_t> keysym = X11KeySyms::keysym(keys);
    const Qt::KeyboardModifiers held = keys.keyboardModifiers();
    QStringList modifiers;
    if (held.testFlag(Qt::ShiftModifier))
        modifiers.append(QStringLiteral("Shift"));
    if (held.testFlag(Qt::ControlModifier))
        modifiers.append(QStringLiteral("Control"));
    if (held.testFlag(Qt::AltModifier))
        modifiers.append(QStringLiteral("Alt"));
    if (held.testFlag(Qt::MetaModifier))
        modifiers.append(QStringLiteral("Super"));
    return QStringLiteral("keysym=%1, mods=%2")
        .arg(keysym ? QStringLiteral("0x") + QString::number(*keysym, 16) : QStringLiteral("none"),
             modifiers.isEmpty() ? QStringLiteral("none") : modifiers.join(QLatin1Char('+')));
}

int X11HotKeys::grab(Id id, QKeyCombination combination)
{
    const std::optional<xcb_keysym_t> keysym = X11KeySyms::keysym(combination);
    if (!keysym)
        return statusNoSuchKey;
    const QList<xcb_keycode_t> keys = keyMap_->keycodes(*keysym);
    if (keys.isEmpty())
        return statusNoSuchKey;

    masks_ = keyMap_->modifierMasks();
    const uint16_t base = maskFor(combination.keyboardModifiers(), masks_);
    const uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, masks_.numLock, uint16_t(XCB_MOD_MASK_LOCK | masks_.numLock)};

    QList<Grab> grabs;
    QList<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t keycode : keys) {
        for (const uint16_t variant : lockVariants) {
            const Grab grab{keycode, uint16_t(base | variant)};
            grabs.append(grab);
            cookies.append(xcb_grab_key_checked(connection_, 1, root_, grab.modifiers, grab.keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    int status = 0;
    QList<Grab> held;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies.at(i))) {
            if (status == 0)
                status = error->error_code;
            std::free(error);
        } else {
            held.append(grabs.at(i));
        }
    }
    if (status != 0) {
        // Half a hot key is worse than none: give back the variants that did succeed.
        ungrab(held);
        xcb_flush(connection_);
        return status;
    }
    grabs_.insert(id, grabs);
    return 0;
}

// After a new keyboard mapping the grabs may sit on keys that no longer carry the hot keys' keysyms.
void X11HotKeys::grabAgain()
{
    for (const QList<Grab>& grabs : std::as_const(grabs_))
        ungrab(grabs);
    grabs_.clear();
    // A hot key whose keys another client now holds is lost, as a failed registration would be.
    QList<Id> lost;
    for (auto it = combinations_.cbegin(); it != combinations_.cend(); ++it) {
        if (grab(it.key(), it.value()) != 0)
            lost.append(it.key());
    }
    for (const Id id : std::as_const(lost))
        combinations_.remove(id);
    xcb_flush(connection_);
}

void X11HotKeys::unregisterHotKey(Id id)
{
    const auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    ungrab(it.value());
    grabs_.erase(it);
    combinations_.remove(id);
    xcb_flush(connection_);
}

void X11HotKeys::ungrab(const QList<Grab>& grabs)
{
    for (const Grab& grab : grabs)
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
}

bool X11HotKeys::handleEvent(const xcb_generic_event_t* event)
{
    if (!event)
        return false;
    if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
        noteRawKeyPress(reinterpret_cast<const xcb_ge_generic_event_t*>(event));
        return false;
    }
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (press->root != root_)
        return false;
    // Caps Lock and Num Lock do not take part in the match.
    const uint16_t lockMask = XCB_MOD_MASK_LOCK | masks_.numLock;
    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        for (const Grab& grab : it.value()) {
            if (grab.keycode != press->detail || (grab.modifiers & ~lockMask) != (press->state & ~lockMask & 0xff))
                continue;
            // The press started an active keyboard grab; end it so simulated keys reach the focused window.
            xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
            xcb_flush(connection_);
            if (heldKey_ == press->detail)
                return true;
            // Without raw key events no new press is ever told apart: every press counts.
            if (inputOpcode_)
                heldKey_ = press->detail;
            if (onHotKeyPressed)
                onHotKeyPressed(it.key());
            return true;
        }
    }
    return false;
}

void X11HotKeys::noteRawKeyPress(const xcb_ge_generic_event_t* event)
{
    if (!inputOpcode_ || event->extension != inputOpcode_ || event->event_type != XCB_INPUT_RAW_KEY_PRESS)
        return;
    const auto* press = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    if (heldKey_ == press->detail)
        heldKey_.reset();
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    return handleEvent(static_cast<const xcb_generic_event_t*>(message));
}

} // namespace platform::x11
