#include "platform/x11/X11KeySyms.h"

#include <span>

namespace platform::x11 {

namespace {

constexpr std::pair<Qt::Key, xcb_keysym_t> mainKeys[] = {
    {Qt::Key_Return, 0xff0d},   {Qt::Key_Enter, 0xff8d /* KP_Enter */},
    {Qt::Key_Tab, 0xff09},      {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Escape, 0xff1b},   {Qt::Key_Delete, 0xffff},
    {Qt::Key_Insert, 0xff63},   {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},      {Qt::Key_PageUp, 0xff55},
    {Qt::Key_PageDown, 0xff56}, {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},     {Qt::Key_Control, 0xffe3 /* Control_L */},
    {Qt::Key_Shift, 0xffe1 /* Shift_L */}, {Qt::Key_Alt, 0xffe9 /* Alt_L */},
    {Qt::Key_Super_L, 0xffeb},  {Qt::Key_Super_R, 0xffec},
    {Qt::Key_CapsLock, 0xffe5},
};

constexpr std::pair<Qt::Key, xcb_keysym_t> keypadKeys[] = {
    {Qt::Key_Period, 0xffae /* KP_Decimal */}, {Qt::Key_Asterisk, 0xffaa /* KP_Multiply */},
    {Qt::Key_Plus, 0xffab /* KP_Add */},       {Qt::Key_Slash, 0xffaf /* KP_Divide */},
    {Qt::Key_Minus, 0xffad /* KP_Subtract */}, {Qt::Key_Equal, 0xffbd /* KP_Equal */},
};

constexpr xcb_keysym_t keypadZero = 0xffb0; // KP_0 .. KP_9 run in order
constexpr xcb_keysym_t f1 = 0xffbe;         // F1 .. F35 run in order

std::optional<xcb_keysym_t> lookUp(std::span<const std::pair<Qt::Key, xcb_keysym_t>> table, Qt::Key key)
{
    for (const auto& [qtKey, keysym] : table) {
        if (qtKey == key)
            return keysym;
    }
    return std::nullopt;
}

} // namespace

std::optional<xcb_keysym_t> X11KeySyms::keysym(QKeyCombination combination)
{
    const Qt::Key key = combination.key();
    if (combination.keyboardModifiers().testFlag(Qt::KeypadModifier)) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return keypadZero + (key - Qt::Key_0);
        if (const auto keysym = lookUp(keypadKeys, key))
            return keysym;
    }
    // Printable ASCII: the Qt key is the character (upper case for a letter); the keysym is the character
    // the key types unshifted.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? xcb_keysym_t(key - Qt::Key_A + 'a') : xcb_keysym_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return f1 + (key - Qt::Key_F1);
    return lookUp(mainKeys, key);
}

} // namespace platform::x11
