/*
 * Turns Qt key combinations into journal text. key() tries keypad names, then letters and digits,
 * then function keys, then a table of named keys, and falls back to the code in hex. combination()
 * puts the held modifiers in front, joined by "+".
 */
#include "platform/fake/KeyNames.h"

#include <QHash>
#include <QStringList>

namespace platform::fake {

namespace {

const QHash<Qt::Key, QString>& mainKeyNames()
{
    static const QHash<Qt::Key, QString> names = {
        {Qt::Key_Space, "space"}, {Qt::Key_Apostrophe, "apostrophe"}, {Qt::Key_Comma, "comma"},
        {Qt::Key_Minus, "minus"}, {Qt::Key_Period, "period"}, {Qt::Key_Slash, "slash"},
        {Qt::Key_Semicolon, "semicolon"}, {Qt::Key_Equal, "equal"}, {Qt::Key_BracketLeft, "bracketleft"},
        {Qt::Key_Backslash, "backslash"}, {Qt::Key_BracketRight, "bracketright"}, {Qt::Key_QuoteLeft, "grave"},
        {Qt::Key_Backspace, "BackSpace"}, {Qt::Key_Tab, "Tab"}, {Qt::Key_Return, "Return"},
        {Qt::Key_Escape, "Escape"}, {Qt::Key_Home, "Home"}, {Qt::Key_Left, "Left"}, {Qt::Key_Up, "Up"},
        {Qt::Key_Right, "Right"}, {Qt::Key_Down, "Down"}, {Qt::Key_PageUp, "Page_Up"},
        {Qt::Key_PageDown, "Page_Down"}, {Qt::Key_End, "End"}, {Qt::Key_Insert, "Insert"},
        {Qt::Key_Enter, "KP_Enter"}, {Qt::Key_Shift, "Shift_L"}, {Qt::Key_Control, "Control_L"},
        {Qt::Key_CapsLock, "Caps_Lock"}, {Qt::Key_Alt, "Alt_L"}, {Qt::Key_Super_L, "Super_L"},
        {Qt::Key_Super_R, "Super_R"}, {Qt::Key_Delete, "Delete"},
    };
    return names;
}

// Only keys whose keypad name differs from their main one; key() looks here only when the keypad
// modifier is set.
const QHash<Qt::Key, QString>& keypadKeyNames()
{
    static const QHash<Qt::Key, QString> names = {
        {Qt::Key_Period, "KP_Decimal"}, {Qt::Key_Asterisk, "KP_Multiply"}, {Qt::Key_Plus, "KP_Add"},
        {Qt::Key_Slash, "KP_Divide"},   {Qt::Key_Minus, "KP_Subtract"},    {Qt::Key_Equal, "KP_Equal"},
    };
    return names;
}

} // namespace

QString KeyNames::key(QKeyCombination combination)
{
    const Qt::Key key = combination.key();
    const bool keypad = combination.keyboardModifiers().testFlag(Qt::KeypadModifier);
    // The digit codes are consecutive, so the difference is the digit: Key_7 on the keypad gives
    // "KP_7".
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return QStringLiteral("KP_%1").arg(key - Qt::Key_0);
    // A keypad key missing from this table falls through to the main names, so Home stays "Home".
    if (keypad && keypadKeyNames().contains(key))
        return keypadKeyNames().value(key);
    // Qt's codes for these keys are the ASCII characters, letters in upper case: Key_V is 0x56,
    // 'V', which becomes "v". Shift does not change the name.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(char16_t(key))).toLower();
    // Counts from one: Key_F5 is four past Key_F1 and gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Key_Exclam, 0x21, has no entry and gives "key 0x21".
    return mainKeyNames().value(key, QStringLiteral("key 0x%1").arg(int(key), 0, 16));
}

QStringList KeyNames::modifiers(Qt::KeyboardModifiers held, std::span<const ModifierName> names)
{
    QStringList found;
    // A held modifier that `names` lacks is left out. In combination() that goes for the keypad
    // modifier, which shows in the key's name instead.
    for (const auto& [modifier, name] : names) {
        if (held.testFlag(modifier))
            found.append(QString::fromLatin1(name));
    }
    return found;
}

QString KeyNames::combination(QKeyCombination keys)
{
    static constexpr ModifierName names[] = {{Qt::ControlModifier, "Ctrl"},
                                             {Qt::AltModifier, "Alt"},
                                             {Qt::ShiftModifier, "Shift"},
                                             {Qt::MetaModifier, "Super"}};
    QStringList parts = modifiers(keys.keyboardModifiers(), names);
    // Ctrl, Shift and Key_V give the parts "Ctrl", "Shift" and "v", joined as "Ctrl+Shift+v".
    parts.append(key(keys));
    return parts.join(u'+');
}

} // namespace platform::fake
