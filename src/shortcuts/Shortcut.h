#pragma once

#include "platform/keys/KeyCodes.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One key combination: a platform-neutral virtual key code and the modifier bits of the shortcut model.
// Every way of making one keeps only the four modifier bits below.
struct Shortcut {
    // Modifier bits as stored, the platform's modifier flags.
    static constexpr quint64 ctrl = platform::ModifierFlag::ctrl;
    static constexpr quint64 alt = platform::ModifierFlag::alt;
    static constexpr quint64 super = platform::ModifierFlag::super;
    static constexpr quint64 shift = platform::ModifierFlag::shift;
    static constexpr quint64 modifierMask = platform::ModifierFlag::all;

    quint16 keyCode = 0;
    quint64 modifiers = 0;

    Shortcut() = default;
    Shortcut(quint16 keyCode, quint64 modifiers)
        : keyCode(keyCode)
        , modifiers(normalize(modifiers))
    {
    }

    // Keeps only Ctrl, Alt, Shift and Super; live key events pass through this before they are
    // compared with a shortcut.
    static constexpr quint64 normalize(quint64 flags) { return flags & modifierMask; }

    // The combination as the user reads it, with the Linux key names ("Ctrl+Alt+Backspace").
    QString displayString() const;
    // The one-character menu key equivalent of the key, or the empty text when the key has none.
    QString keyEquivalent() const;
    // The name shown for one modifier bit ("Ctrl", "Alt", "Shift", "Super"); empty for any other value.
    static QString modifierName(quint64 modifier);

    // Stored form: {"keyCode": n, "modifierRaw": bits}.
    QJsonObject toJson() const;
    // Fails on a missing member, a member of another type or a value out of range; drops other bits.
    static std::optional<Shortcut> fromJson(const QJsonValue& json);

    bool operator==(const Shortcut&) const = default;
};

inline size_t qHash(const Shortcut& shortcut, size_t seed = 0)
{
    return qHashMulti(seed, shortcut.keyCode, shortcut.modifiers);
}
