#pragma once

#include <QHashFunctions>
#include <QKeyCombination>
#include <QString>

// One key combination: a Qt key and the modifiers held with it. Every way of making one keeps only Ctrl,
// Alt, Shift and Meta (the Super key), and Qt::KeypadModifier, which tells a keypad key from its twin in
// the main block (see platform::QtKeyEvents, whose keys it takes as they come).
struct Shortcut {
    // The modifiers a shortcut can ask to be held.
    static constexpr Qt::KeyboardModifiers heldModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;

    Shortcut() = default;
    Shortcut(QKeyCombination keys)
        : key(keys.key())
        , modifiers(normalize(keys.keyboardModifiers()))
    {
    }
    Shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers)
        : key(key)
        , modifiers(normalize(modifiers))
    {
    }

    QKeyCombination combination() const { return QKeyCombination(modifiers, key); }
    // The modifiers held, without the keypad flag.
    Qt::KeyboardModifiers held() const { return modifiers & heldModifiers; }

    // Keeps only Ctrl, Alt, Shift, Meta and the keypad flag; live key events pass through this before they
    // are compared with a shortcut.
    static constexpr Qt::KeyboardModifiers normalize(Qt::KeyboardModifiers modifiers)
    {
        return modifiers & (heldModifiers | Qt::KeypadModifier);
    }

    // The combination as the user reads it, with the Linux key names ("Ctrl+Alt+Backspace").
    QString displayString() const;
    // The one-character menu key equivalent of the key, or the empty text when the key has none.
    QString keyEquivalent() const;
    // The name shown for one modifier ("Ctrl", "Alt", "Shift", "Super"); empty for any other value.
    static QString modifierName(Qt::KeyboardModifier modifier);

    bool operator==(const Shortcut&) const = default;
};

inline size_t qHash(const Shortcut& shortcut, size_t seed = 0)
{
    return qHashMulti(seed, int(shortcut.key), shortcut.modifiers.toInt());
}
