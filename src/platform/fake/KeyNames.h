#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::fake {

// How the recording fakes name keys in their journals: by the X keysym the key table sends for a model
// key code ("Control_L", "v", "Return", "Down"), so a journal reads as what X is sent.
namespace KeyNames {

// The keysym's name; "keysym 0x…" for one without a name here, "code <n>" for a code the table lacks.
QString key(quint16 keyCode);
// The modifiers held, in the order Ctrl, Alt, Shift, Super, then the key: "Ctrl+Alt+BackSpace".
QString combination(quint16 keyCode, quint32 modifierFlags);

} // namespace KeyNames

} // namespace platform::fake
