#include "platform/fake/KeyNames.h"

#include "platform/keys/KeyCodes.h"
#include "platform/keys/KeyTable.h"

#include <QHash>
#include <QStringList>

namespace platform::fake {

namespace {

// X's names of the keysyms the key table sends that are not a letter or a digit.
const QHash<quint32, QString>& keysymNames()
{
    static const QHash<quint32, QString> names = {
        {' ', "space"}, {'\'', "apostrophe"}, {',', "comma"}, {'-', "minus"}, {'.', "period"}, {'/', "slash"},
        {';', "semicolon"}, {'=', "equal"}, {'[', "bracketleft"}, {'\\', "backslash"}, {']', "bracketright"},
        {'`', "grave"}, {0xff08, "BackSpace"}, {0xff09, "Tab"}, {0xff0d, "Return"}, {0xff1b, "Escape"},
        {0xff50, "Home"}, {0xff51, "Left"}, {0xff52, "Up"}, {0xff53, "Right"}, {0xff54, "Down"},
        {0xff55, "Page_Up"}, {0xff56, "Page_Down"}, {0xff57, "End"}, {0xff63, "Insert"}, {0xff8d, "KP_Enter"},
        {0xffe1, "Shift_L"}, {0xffe2, "Shift_R"}, {0xffe3, "Control_L"}, {0xffe4, "Control_R"},
        {0xffe5, "Caps_Lock"}, {0xffe9, "Alt_L"}, {0xffea, "Alt_R"}, {0xffeb, "Super_L"}, {0xffec, "Super_R"},
        {0xffff, "Delete"},
    };
    return names;
}

QString keysymName(quint32 keysym)
{
    if ((keysym >= '0' && keysym <= '9') || (keysym >= 'a' && keysym <= 'z'))
        return QString(QChar(char16_t(keysym)));
    // F1 .. F35 and the keypad's digits run in order.
    if (keysym >= 0xffbe && keysym <= 0xffe0)
        return QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return QStringLiteral("KP_%1").arg(keysym - 0xffb0);
    return keysymNames().value(keysym, QStringLiteral("keysym 0x%1").arg(keysym, 4, 16, QLatin1Char('0')));
}

} // namespace

QString KeyNames::key(quint16 keyCode)
{
    const std::optional<quint32> keysym = KeyTable::keysym(keyCode);
    return keysym ? keysymName(*keysym) : QStringLiteral("code %1").arg(keyCode);
}

QString KeyNames::combination(quint16 keyCode, quint32 modifierFlags)
{
    QStringList parts;
    const std::pair<quint32, const char*> modifiers[] = {{ModifierFlag::ctrl, "Ctrl"},
                                                         {ModifierFlag::alt, "Alt"},
                                                         {ModifierFlag::shift, "Shift"},
                                                         {ModifierFlag::super, "Super"}};
    for (const auto& [flag, name] : modifiers) {
        if (modifierFlags & flag)
            parts.append(QString::fromLatin1(name));
    }
    parts.append(key(keyCode));
    return parts.join(u'+');
}

} // namespace platform::fake
