/*
 * Translates Qt key events into the shortcut model's terms. The key code comes from the native
 * keysym where there is one, while the modifier functions rely on Qt's own values.
 */
#include "platform/KeyEventReader.h"

#include "platform/KeyCodes.h"
#include "platform/x11/KeyTable.h"

#include <QKeyEvent>

namespace platform {

std::optional<quint16> KeyEventReader::keyCode(const QKeyEvent& event)
{
    // The table's answer is final: an event with a native keysym never reaches the Escape check.
    if (event.nativeVirtualKey() != 0)
        return x11::KeyTable::keyCode(event.nativeVirtualKey());
    // Events made without a native key (synthesised by Qt itself) still name Escape.
    if (event.key() == Qt::Key_Escape)
        return KeyCode::escape;
    return std::nullopt;
}

quint32 KeyEventReader::modifierFlags(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    quint32 flags = 0;
    // Bits add up: Ctrl+Shift gives command | shift, that is 0x120000.
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    // Other Qt modifiers, such as KeypadModifier, are left out of the result.
    return flags;
}

bool KeyEventReader::isModifierKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    // Counts as a modifier key although modifierFlags has no bit for it.
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace platform
