/*
 * Translates shortcuts between Qt's keys and the numbers kept in the settings. One table pairs key
 * codes with Qt keys and another pairs modifier bits with Qt modifiers; toJson() and fromJson()
 * read both in opposite directions. Reading checks type and range before it looks anything up, and
 * a key without a table entry gives none in either direction.
 */
#include "shortcuts/StoredShortcut.h"

#include <cmath>

namespace {

// One row of the key table. Qt uses the same Qt::Key for a digit in the top row and on the keypad,
// so the flag is what separates 1 (code 18) from keypad 1 (code 83).
struct StoredKey {
    quint16 keyCode;
    Qt::Key key;
    bool keypad = false;
};

// The first entry of a key wins when writing; the later ones are read only.
constexpr StoredKey storedKeys[] = {
    {0, Qt::Key_A}, {1, Qt::Key_S}, {2, Qt::Key_D}, {3, Qt::Key_F}, {4, Qt::Key_H}, {5, Qt::Key_G},
    {6, Qt::Key_Z}, {7, Qt::Key_X}, {8, Qt::Key_C}, {9, Qt::Key_V}, {11, Qt::Key_B}, {12, Qt::Key_Q},
    {13, Qt::Key_W}, {14, Qt::Key_E}, {15, Qt::Key_R}, {16, Qt::Key_Y}, {17, Qt::Key_T}, {18, Qt::Key_1},
    {19, Qt::Key_2}, {20, Qt::Key_3}, {21, Qt::Key_4}, {22, Qt::Key_6}, {23, Qt::Key_5}, {24, Qt::Key_Equal},
    {25, Qt::Key_9}, {26, Qt::Key_7}, {27, Qt::Key_Minus}, {28, Qt::Key_8}, {29, Qt::Key_0},
    {30, Qt::Key_BracketRight}, {31, Qt::Key_O}, {32, Qt::Key_U}, {33, Qt::Key_BracketLeft}, {34, Qt::Key_I},
    {35, Qt::Key_P}, {36, Qt::Key_Return}, {37, Qt::Key_L}, {38, Qt::Key_J}, {39, Qt::Key_Apostrophe},
    {40, Qt::Key_K}, {41, Qt::Key_Semicolon}, {42, Qt::Key_Backslash}, {43, Qt::Key_Comma}, {44, Qt::Key_Slash},
    {45, Qt::Key_N}, {46, Qt::Key_M}, {47, Qt::Key_Period}, {48, Qt::Key_Tab}, {49, Qt::Key_Space},
    {50, Qt::Key_QuoteLeft}, {51, Qt::Key_Backspace}, {53, Qt::Key_Escape}, {55, Qt::Key_Control},
    {56, Qt::Key_Shift}, {57, Qt::Key_CapsLock}, {58, Qt::Key_Alt}, {59, Qt::Key_Super_L},
    {62, Qt::Key_Super_R}, {64, Qt::Key_F17}, {65, Qt::Key_Period, true}, {67, Qt::Key_Asterisk, true},
    {69, Qt::Key_Plus, true}, {75, Qt::Key_Slash, true}, {76, Qt::Key_Enter}, {78, Qt::Key_Minus, true},
    {79, Qt::Key_F18}, {80, Qt::Key_F19}, {81, Qt::Key_Equal, true}, {82, Qt::Key_0, true},
    {83, Qt::Key_1, true}, {84, Qt::Key_2, true}, {85, Qt::Key_3, true}, {86, Qt::Key_4, true},
    {87, Qt::Key_5, true}, {88, Qt::Key_6, true}, {89, Qt::Key_7, true}, {90, Qt::Key_F20},
    {91, Qt::Key_8, true}, {92, Qt::Key_9, true}, {96, Qt::Key_F5}, {97, Qt::Key_F6}, {98, Qt::Key_F7},
    {99, Qt::Key_F3}, {100, Qt::Key_F8}, {101, Qt::Key_F9}, {103, Qt::Key_F11}, {105, Qt::Key_F13},
    {106, Qt::Key_F16}, {107, Qt::Key_F14}, {109, Qt::Key_F10}, {111, Qt::Key_F12}, {113, Qt::Key_F15},
    {114, Qt::Key_Insert}, // where the Help key sits
    {115, Qt::Key_Home}, {116, Qt::Key_PageUp}, {117, Qt::Key_Delete}, {118, Qt::Key_F4}, {119, Qt::Key_End},
    {120, Qt::Key_F2}, {121, Qt::Key_PageDown}, {122, Qt::Key_F1}, {123, Qt::Key_Left}, {124, Qt::Key_Right},
    {125, Qt::Key_Down}, {126, Qt::Key_Up},
    // The right-hand Ctrl, Shift and Alt: Qt does not tell them from the left-hand ones.
    {54, Qt::Key_Control}, {60, Qt::Key_Shift}, {61, Qt::Key_Alt},
};

// Each pair is used for writing and for reading, so changing a bit here changes the meaning of
// settings already saved.
constexpr std::pair<quint64, Qt::KeyboardModifier> storedModifiers[] = {
    {1ull << 20, Qt::ControlModifier},
    {1ull << 19, Qt::AltModifier},
    {1ull << 18, Qt::MetaModifier},
    {1ull << 17, Qt::ShiftModifier},
};

// The largest double that fits an unsigned 64-bit integer.
constexpr double maxUnsigned64 = 18446744073709549568.0;

// A JSON number that is a whole number within [0, limit], or none.
std::optional<quint64> wholeNumber(const QJsonValue& value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The limit itself is allowed: 65535 passes as a key code, while 65536, -1 and 1.5 do not. The
    // range check also has to come before the conversions below, as a double beyond the target
    // type has no defined result.
    if (number < 0 || number > limit || std::floor(number) != number)
        return std::nullopt;
    // Below 2^63 the integer form is exact; above it the double is all there is.
    if (number < 9.2e18)
        return quint64(value.toInteger());
    return quint64(number);
}

// Each code stands in the table once, so the order of rows matters for writing but not for
// reading.
const StoredKey* byKeyCode(quint64 keyCode)
{
    for (const StoredKey& stored : storedKeys) {
        if (stored.keyCode == keyCode)
            return &stored;
    }
    return nullptr;
}

} // namespace

// Compares the key and the keypad flag and ignores the other modifiers. The table is searched from
// the top, so a shortcut read from code 54 (right Ctrl) is written back as 55.
std::optional<quint16> StoredShortcut::keyCode(QKeyCombination key)
{
    const bool keypad = key.keyboardModifiers().testFlag(Qt::KeypadModifier);
    for (const StoredKey& stored : storedKeys) {
        if (stored.key == key.key() && stored.keypad == keypad)
            return stored.keyCode;
    }
    return std::nullopt;
}

std::optional<QJsonObject> StoredShortcut::toJson(const Shortcut& shortcut)
{
    const std::optional<quint16> code = keyCode(shortcut.combination());
    if (!code)
        return std::nullopt;
    // Ctrl+Shift becomes 1048576 + 131072 = 1179648. The keypad flag has no bit of its own,
    // because the key code already carries it.
    quint64 modifierRaw = 0;
    for (const auto& [bit, modifier] : storedModifiers) {
        if (shortcut.modifiers.testFlag(modifier))
            modifierRaw |= bit;
    }
    return QJsonObject{
        {QStringLiteral("keyCode"), qint64(*code)},
        {QStringLiteral("modifierRaw"), qint64(modifierRaw)},
    };
}

std::optional<Shortcut> StoredShortcut::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), 65535);
    // The limit is that of a full 64-bit mask, not of the four known bits, so a value with other
    // bits set is still read.
    const auto modifierRaw = wholeNumber(object.value(QStringLiteral("modifierRaw")), maxUnsigned64);
    if (!keyCode || !modifierRaw)
        return std::nullopt;
    // The table has gaps: code 10, for one, is in range but has no row, and the whole shortcut is
    // refused.
    const StoredKey* stored = byKeyCode(*keyCode);
    if (!stored)
        return std::nullopt;
    // The keypad flag comes back from the table row: code 83 with bits 1048576 gives Key_1 with
    // the keypad and Ctrl modifiers.
    Qt::KeyboardModifiers modifiers = stored->keypad ? Qt::KeypadModifier : Qt::NoModifier;
    for (const auto& [bit, modifier] : storedModifiers) {
        // Just the four known bits are looked at: 1048576 + 256 reads as plain Ctrl.
        if (*modifierRaw & bit)
            modifiers |= modifier;
    }
    return Shortcut(stored->key, modifiers);
}
