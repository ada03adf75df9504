#include "platform/KeyTable.h"

#include "platform/KeyCodes.h"

#include <QHash>

namespace platform {

namespace {

struct Entry {
    quint16 keyCode;
    quint32 keysym;
};

// Model key code -> the keysym pressed for it (the first entry of a code wins when writing).
constexpr Entry entries[] = {
    {0, 'a'}, {1, 's'}, {2, 'd'}, {3, 'f'}, {4, 'h'}, {5, 'g'}, {6, 'z'}, {7, 'x'}, {8, 'c'}, {9, 'v'},
    {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'},
    {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'},
    {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'}, {31, 'o'}, {32, 'u'}, {33, '['}, {34, 'i'}, {35, 'p'},
    {36, 0xff0d /* Return */}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'}, {42, '\\'},
    {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'}, {48, 0xff09 /* Tab */}, {49, ' '},
    {50, '`'}, {51, 0xff08 /* BackSpace */}, {53, 0xff1b /* Escape */},
    {54, 0xffe4 /* Control_R */}, {55, 0xffe3 /* Control_L */}, {56, 0xffe1 /* Shift_L */},
    {57, 0xffe5 /* Caps_Lock */}, {58, 0xffe9 /* Alt_L */}, {59, 0xffeb /* Super_L */},
    {60, 0xffe2 /* Shift_R */}, {61, 0xffea /* Alt_R */}, {62, 0xffec /* Super_R */},
    {64, 0xffce /* F17 */}, {65, 0xffae /* KP_Decimal */}, {67, 0xffaa /* KP_Multiply */},
    {69, 0xffab /* KP_Add */}, {75, 0xffaf /* KP_Divide */},
    {76, 0xff8d /* KP_Enter */}, {78, 0xffad /* KP_Subtract */}, {79, 0xffcf /* F18 */},
    {80, 0xffd0 /* F19 */}, {81, 0xffbd /* KP_Equal */},
    {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4}, {87, 0xffb5}, {88, 0xffb6},
    {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9}, // KP_0 .. KP_9
    {90, 0xffd1 /* F20 */}, {96, 0xffc2 /* F5 */}, {97, 0xffc3 /* F6 */}, {98, 0xffc4 /* F7 */},
    {99, 0xffc0 /* F3 */}, {100, 0xffc5 /* F8 */}, {101, 0xffc6 /* F9 */}, {103, 0xffc8 /* F11 */},
    {105, 0xffca /* F13 */}, {106, 0xffcd /* F16 */}, {107, 0xffcb /* F14 */}, {109, 0xffc7 /* F10 */},
    {111, 0xffc9 /* F12 */}, {113, 0xffcc /* F15 */}, {114, 0xff63 /* Insert, where the Help key sits */},
    {115, 0xff50 /* Home */}, {116, 0xff55 /* Page_Up */}, {117, 0xffff /* Delete */},
    {118, 0xffc1 /* F4 */}, {119, 0xff57 /* End */}, {120, 0xffbf /* F2 */}, {121, 0xff56 /* Page_Down */},
    {122, 0xffbe /* F1 */}, {123, 0xff51 /* Left */}, {124, 0xff53 /* Right */}, {125, 0xff54 /* Down */},
    {126, 0xff52 /* Up */},
};

// Keysyms that only ever arrive when reading keys: other spellings of a key above.
constexpr Entry readOnlyEntries[] = {
    {18, '!'}, {19, '@'}, {20, '#'}, {21, '$'}, {23, '%'}, {22, '^'}, {26, '&'}, {28, '*'}, {25, '('},
    {29, ')'}, {27, '_'}, {24, '+'}, {33, '{'}, {30, '}'}, {41, ':'}, {39, '"'}, {42, '|'}, {43, '<'},
    {47, '>'}, {44, '?'}, {50, '~'},
    {48, 0xfe20 /* ISO_Left_Tab, Shift+Tab */},
    {58, 0xffe7 /* Meta_L */}, {61, 0xffe8 /* Meta_R */}, {61, 0xfe03 /* ISO_Level3_Shift (AltGr) */},
};

struct Tables {
    QHash<quint16, quint32> keysymByCode;
    QHash<quint32, quint16> codeByKeysym;
};

const Tables& tables()
{
    static const Tables built = [] {
        Tables t;
        for (const Entry& e : entries) {
            if (!t.keysymByCode.contains(e.keyCode))
                t.keysymByCode.insert(e.keyCode, e.keysym);
            t.codeByKeysym.insert(e.keysym, e.keyCode);
            // Letters arrive upper-case while Shift or Caps Lock is on.
            if (e.keysym >= 'a' && e.keysym <= 'z')
                t.codeByKeysym.insert(e.keysym - 'a' + 'A', e.keyCode);
        }
        for (const Entry& e : readOnlyEntries) {
            if (!t.codeByKeysym.contains(e.keysym))
                t.codeByKeysym.insert(e.keysym, e.keyCode);
        }
        return t;
    }();
    return built;
}

struct ModifierKey {
    quint32 flag;
    quint16 left;
    quint16 right;
};
constexpr ModifierKey modifierKeys[] = {
    {ModifierFlag::command, KeyCode::command, 54},
    {ModifierFlag::option, KeyCode::option, 61},
    {ModifierFlag::shift, KeyCode::shift, 60},
    {ModifierFlag::control, KeyCode::control, 62},
};

} // namespace

std::optional<quint32> KeyTable::keysym(quint16 keyCode)
{
    const auto it = tables().keysymByCode.constFind(keyCode);
    if (it == tables().keysymByCode.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<quint16> KeyTable::keyCode(quint32 keysym)
{
    const auto it = tables().codeByKeysym.constFind(keysym);
    if (it == tables().codeByKeysym.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<quint16> KeyTable::modifierKeyCode(quint32 modifierFlag)
{
    for (const ModifierKey& key : modifierKeys) {
        if (key.flag == modifierFlag)
            return key.left;
    }
    return std::nullopt;
}

quint32 KeyTable::modifierFlag(quint16 keyCode)
{
    for (const ModifierKey& key : modifierKeys) {
        if (key.left == keyCode || key.right == keyCode)
            return key.flag;
    }
    return 0;
}

} // namespace platform
