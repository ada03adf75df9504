#pragma once

#include "shortcuts/Shortcut.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// The stored form of a shortcut, which settings written by every earlier version share:
// {"keyCode": n, "modifierRaw": bits}, where the key code numbers the keys by their place on an ANSI
// keyboard (A 0, S 1, Q 12, Return 36, Tab 48, Space 49, Escape 53, Down 125, ...) and the modifier bits are
// Ctrl 1<<20, Alt 1<<19, Super 1<<18 and Shift 1<<17. The numbers live here alone: the rest of the program
// knows keys as Qt does. A keypad key has a number of its own (KP_1 83); Qt tells it by Qt::KeypadModifier.
class StoredShortcut {
public:
    // None when the key has no stored number.
    static std::optional<QJsonObject> toJson(const Shortcut& shortcut);
    // Fails on a missing member, a member of another type, a value out of range or a key code that names
    // no key; bits other than the four modifiers are dropped.
    static std::optional<Shortcut> fromJson(const QJsonValue& json);
    // The key's stored number; none when it has none.
    static std::optional<quint16> keyCode(QKeyCombination key);
};
