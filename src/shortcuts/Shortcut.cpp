#include "shortcuts/Shortcut.h"

#include "shortcuts/StoredShortcut.h"

#include <QStringList>

namespace {

struct KeyText {
    Qt::Key key;
    const char* name; // null: the key has no name of its own
    char16_t menuKey; // 0: none
};

// The keys that are not printable characters, as Linux keyboards label them, and their menu key equivalents.
constexpr KeyText specialKeys[] = {
    {Qt::Key_Return, "Enter", u'\r'},
    {Qt::Key_Enter, "Enter", u'\r'},
    {Qt::Key_Tab, "Tab", u'\t'},
    {Qt::Key_Space, "Space", u' '},
    {Qt::Key_Backspace, "Backspace", u'\b'},
    {Qt::Key_Escape, "Esc", u'\x1b'},
    {Qt::Key_Left, "\u2190", u'\uF702'},
    {Qt::Key_Right, "\u2192", u'\uF703'},
    {Qt::Key_Down, "\u2193", u'\uF701'},
    {Qt::Key_Up, "\u2191", u'\uF700'},
    {Qt::Key_Home, nullptr, u'\uF729'},
    {Qt::Key_PageUp, nullptr, u'\uF72C'},
    {Qt::Key_Delete, nullptr, u'\uF728'},
    {Qt::Key_End, nullptr, u'\uF72B'},
    {Qt::Key_PageDown, nullptr, u'\uF72D'},
};

const KeyText* special(Qt::Key key)
{
    for (const KeyText& text : specialKeys) {
        if (text.key == key)
            return &text;
    }
    return nullptr;
}

// A printable character of the main block: the Qt key is the character (upper case for a letter).
bool isPrintable(const Shortcut& shortcut)
{
    return shortcut.key > Qt::Key_Space && shortcut.key <= Qt::Key_AsciiTilde
        && !shortcut.modifiers.testFlag(Qt::KeypadModifier);
}

} // namespace

QString Shortcut::modifierName(Qt::KeyboardModifier modifier)
{
    switch (modifier) {
    case Qt::ControlModifier: return QStringLiteral("Ctrl");
    case Qt::AltModifier: return QStringLiteral("Alt");
    case Qt::ShiftModifier: return QStringLiteral("Shift");
    case Qt::MetaModifier: return QStringLiteral("Super");
    default: return {};
    }
}

QString Shortcut::displayString() const
{
    QStringList parts;
    // The usual order of Linux desktops: Ctrl, Alt, Shift, Super.
    for (const Qt::KeyboardModifier modifier :
         {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
        if (modifiers.testFlag(modifier))
            parts.append(modifierName(modifier));
    }
    const KeyText* text = modifiers.testFlag(Qt::KeypadModifier) ? nullptr : special(key);
    if (isPrintable(*this))
        parts.append(QString(QChar(char16_t(key))));
    else if (text && text->name)
        parts.append(QString::fromUtf8(text->name));
    else if (const std::optional<quint16> code = StoredShortcut::keyCode(combination()))
        // A key without a name of its own is shown by its stored number.
        parts.append(QStringLiteral("?(%1)").arg(*code));
    else
        parts.append(QStringLiteral("?"));
    return parts.join(QLatin1Char('+'));
}

QString Shortcut::keyEquivalent() const
{
    if (isPrintable(*this))
        return QString(QChar(char16_t(key))).toLower();
    const KeyText* text = modifiers.testFlag(Qt::KeypadModifier) ? nullptr : special(key);
    return text && text->menuKey ? QString(QChar(text->menuKey)) : QString();
}
