/*
 * Beeps through Qt, and detects a compositor in two blocking round trips to the X server:
 * selection name to atom, then atom to owner.
 */
#include "platform/x11/X11Desktop.h"

#include "platform/x11/X11Session.h"

#include <QApplication>
#include <cstdlib>

namespace platform::x11 {

void X11Desktop::beep()
{
    QApplication::beep();
}

bool X11Desktop::hasCompositor()
{
    X11Session* session = X11Session::instance();
    if (!session)
        return true; // other platforms compose their windows themselves
    xcb_connection_t* connection = session->connection();
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 is only_if_exists: a name no client has interned yields XCB_ATOM_NONE instead of a new
    // atom.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    // xcb leaves freeing the reply to the caller, so the atom is copied out first.
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace platform::x11
