#include "platform/keys/QtKeyEvents.h"

#include "platform/keys/KeyCodes.h"
#include "platform/keys/KeyTable.h"

#include <QKeyEvent>

namespace platform {

std::optional<quint16> QtKeyEvents::keyCode(const QKeyEvent& event)
{
    if (event.nativeVirtualKey() != 0) {
        if (const auto code = KeyTable::keyCode(event.nativeVirtualKey()))
            return code;
    }
    // Where Qt gives no keysym (platforms other than X11, synthesised events), the Qt key stands in for it.
    return KeyTable::keyCodeForQtKey(event.key());
}

quint32 QtKeyEvents::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::ctrl;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::alt;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::super;
    return flags;
}

InputEvent QtKeyEvents::inputEvent(const QKeyEvent& event)
{
    InputEvent input;
    input.type = event.type() == QEvent::KeyRelease ? InputEvent::Type::keyUp : InputEvent::Type::keyDown;
    input.keyCode = keyCode(event).value_or(0xFFFF);
    input.modifierFlags = modifierFlags(event.modifiers());
    return input;
}

bool QtKeyEvents::isModifierKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace platform
