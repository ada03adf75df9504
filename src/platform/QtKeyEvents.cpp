/*
 * Translates Qt key events into the program's own key codes, modifier flags and input events.
 * inputEvent() combines the other conversions: keyCode() looks up the event's native keysym, or
 * else one derived from the Qt key, and modifierFlags() maps the modifiers bit by bit.
 */
#include "platform/QtKeyEvents.h"

#include "platform/KeyCodes.h"
#include "platform/KeyTable.h"

#include <QHash>
#include <QKeyEvent>

namespace platform {

namespace {

// Where Qt gives no keysym (platforms other than X11, synthesised events), the Qt key stands in for it.
quint32 keysymForQtKey(int key)
{
    static const QHash<int, quint32> special = {
        {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09},    {Qt::Key_Backtab, 0xfe20}, {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d},  {Qt::Key_Delete, 0xffff},  {Qt::Key_Insert, 0xff63},
        {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},    {Qt::Key_PageUp, 0xff55},  {Qt::Key_PageDown, 0xff56},
        {Qt::Key_Left, 0xff51},   {Qt::Key_Right, 0xff53},  {Qt::Key_Up, 0xff52},      {Qt::Key_Down, 0xff54},
        {Qt::Key_Control, 0xffe3}, {Qt::Key_Alt, 0xffe9},   {Qt::Key_Shift, 0xffe1},   {Qt::Key_Meta, 0xffeb},
        {Qt::Key_Super_L, 0xffeb}, {Qt::Key_Super_R, 0xffec}, {Qt::Key_CapsLock, 0xffe5},
    };
    // Function keys are consecutive in both numberings, so F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return quint32(0xffbe + (key - Qt::Key_F1));
    if (const auto it = special.constFind(key); it != special.constEnd())
        return it.value();
    // Latin-1 keys: the Qt key is the upper-case character, which is also its keysym.
    return key > 0 && key < 0x100 ? quint32(key) : 0;
}

} // namespace

std::optional<quint16> QtKeyEvents::keyCode(const QKeyEvent& event)
{
    // The native keysym goes first; when it is zero or the table has no code for it, the Qt key
    // gets a try.
    if (event.nativeVirtualKey() != 0) {
        if (const auto code = KeyTable::keyCode(event.nativeVirtualKey()))
            return code;
    }
    const quint32 keysym = keysymForQtKey(event.key());
    // A keysym of 0 means that the Qt key has no counterpart, so there is no key code either.
    return keysym ? KeyTable::keyCode(keysym) : std::nullopt;
}

quint32 QtKeyEvents::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    // The flags use other names than Qt: Ctrl becomes command, Alt option and Meta control, so
    // Ctrl+Shift yields command and shift together.
    quint32 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    return flags;
}

InputEvent QtKeyEvents::inputEvent(const QKeyEvent& event)
{
    InputEvent input;
    input.type = event.type() == QEvent::KeyRelease ? InputEvent::Type::keyUp : InputEvent::Type::keyDown;
    // 0xFFFF marks a key without a known code, so the event is still delivered.
    input.keyCode = keyCode(event).value_or(0xFFFF);
    input.modifierFlags = modifierFlags(event.modifiers());
    return input;
}

bool QtKeyEvents::isModifierKey(const QKeyEvent& event)
{
    // The lock keys and AltGr count as modifier keys here, although modifierFlags() sets no flag
    // for them.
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
