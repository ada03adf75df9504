#pragma once

#include <QKeyCombination>
#include <QString>
#include <QStringList>
#include <span>
#include <utility>

namespace platform::fake {

// How the recording fakes name keys in their journals: by the name of the X keysym the X11 layer sends
// for the key ("Control_L", "v", "Return", "Down", "KP_1"), so a journal reads as what X is sent.
namespace KeyNames {

// The keysym's name (the keypad's when the key has Qt::KeypadModifier); "key 0x…" for a key without one here.
QString key(QKeyCombination key);
// A modifier and the name a journal or log gives it.
using ModifierName = std::pair<Qt::KeyboardModifier, const char*>;
// The names of the modifiers held, in the order of `names`.
QStringList modifiers(Qt::KeyboardModifiers held, std::span<const ModifierName> names);
// The modifiers held, in the order Ctrl, Alt, Shift, Super, then the key: "Ctrl+Alt+BackSpace".
QString combination(QKeyCombination keys);

} // namespace KeyNames

} // namespace platform::fake
