#include "platform/keys/KeyTable.h"

#include "platform/keys/KeyCodes.h"

#include <QHash>
#include <Qt>

namespace platform {

namespace {

// One key of the model's numbering (ANSI layout). A Qt key of 0 means the Latin-1 rule: the Qt key is the
// key's upper-case character, which is also a keysym. A name of null and a menu key of 0 mean none.
struct Key {
    quint16 keyCode;
    quint32 keysym;
    int qtKey = 0;
    const char* name = nullptr;
    char16_t menuKey = 0;
};

// The first entry of a code wins when writing.
constexpr Key keys[] = {
    {0, 'a', 0, "A", u'a'}, {1, 's', 0, "S", u's'}, {2, 'd', 0, "D", u'd'}, {3, 'f', 0, "F", u'f'},
    {4, 'h', 0, "H", u'h'}, {5, 'g', 0, "G", u'g'}, {6, 'z', 0, "Z", u'z'}, {7, 'x', 0, "X", u'x'},
    {8, 'c', 0, "C", u'c'}, {9, 'v', 0, "V", u'v'}, {11, 'b', 0, "B", u'b'}, {12, 'q', 0, "Q", u'q'},
    {13, 'w', 0, "W", u'w'}, {14, 'e', 0, "E", u'e'}, {15, 'r', 0, "R", u'r'}, {16, 'y', 0, "Y", u'y'},
    {17, 't', 0, "T", u't'}, {18, '1', 0, "1", u'1'}, {19, '2', 0, "2", u'2'}, {20, '3', 0, "3", u'3'},
    {21, '4', 0, "4", u'4'}, {22, '6', 0, "6", u'6'}, {23, '5', 0, "5", u'5'}, {24, '=', 0, "=", u'='},
    {25, '9', 0, "9", u'9'}, {26, '7', 0, "7", u'7'}, {27, '-', 0, "-", u'-'}, {28, '8', 0, "8", u'8'},
    {29, '0', 0, "0", u'0'}, {30, ']', 0, "]", u']'}, {31, 'o', 0, "O", u'o'}, {32, 'u', 0, "U", u'u'},
    {33, '[', 0, "[", u'['}, {34, 'i', 0, "I", u'i'}, {35, 'p', 0, "P", u'p'},
    {36, 0xff0d /* Return */, Qt::Key_Return, "Enter", u'\r'},
    {37, 'l', 0, "L", u'l'}, {38, 'j', 0, "J", u'j'}, {39, '\'', 0, "'", u'\''}, {40, 'k', 0, "K", u'k'},
    {41, ';', 0, ";", u';'}, {42, '\\', 0, "\\", u'\\'}, {43, ',', 0, ",", u','}, {44, '/', 0, "/", u'/'},
    {45, 'n', 0, "N", u'n'}, {46, 'm', 0, "M", u'm'}, {47, '.', 0, ".", u'.'},
    {48, 0xff09 /* Tab */, Qt::Key_Tab, "Tab", u'\t'},
    {49, ' ', 0, "Space", u' '},
    {50, '`', 0, "`", u'`'},
    {51, 0xff08 /* BackSpace */, Qt::Key_Backspace, "Backspace", u'\b'},
    {53, 0xff1b /* Escape */, Qt::Key_Escape, "Esc", u'\x1b'},
    {54, 0xffe4 /* Control_R */},
    {55, 0xffe3 /* Control_L */, Qt::Key_Control},
    {56, 0xffe1 /* Shift_L */, Qt::Key_Shift},
    {57, 0xffe5 /* Caps_Lock */, Qt::Key_CapsLock},
    {58, 0xffe9 /* Alt_L */, Qt::Key_Alt},
    {59, 0xffeb /* Super_L */, Qt::Key_Super_L},
    {60, 0xffe2 /* Shift_R */},
    {61, 0xffea /* Alt_R */},
    {62, 0xffec /* Super_R */, Qt::Key_Super_R},
    {64, 0xffce /* F17 */, Qt::Key_F17},
    {65, 0xffae /* KP_Decimal */},
    {67, 0xffaa /* KP_Multiply */},
    {69, 0xffab /* KP_Add */},
    {75, 0xffaf /* KP_Divide */},
    {76, 0xff8d /* KP_Enter */, Qt::Key_Enter, "Enter", u'\r'},
    {78, 0xffad /* KP_Subtract */},
    {79, 0xffcf /* F18 */, Qt::Key_F18},
    {80, 0xffd0 /* F19 */, Qt::Key_F19},
    {81, 0xffbd /* KP_Equal */},
    {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4}, {87, 0xffb5}, {88, 0xffb6},
    {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9}, // KP_0 .. KP_9
    {90, 0xffd1 /* F20 */, Qt::Key_F20},
    {96, 0xffc2 /* F5 */, Qt::Key_F5},
    {97, 0xffc3 /* F6 */, Qt::Key_F6},
    {98, 0xffc4 /* F7 */, Qt::Key_F7},
    {99, 0xffc0 /* F3 */, Qt::Key_F3},
    {100, 0xffc5 /* F8 */, Qt::Key_F8},
    {101, 0xffc6 /* F9 */, Qt::Key_F9},
    {103, 0xffc8 /* F11 */, Qt::Key_F11},
    {105, 0xffca /* F13 */, Qt::Key_F13},
    {106, 0xffcd /* F16 */, Qt::Key_F16},
    {107, 0xffcb /* F14 */, Qt::Key_F14},
    {109, 0xffc7 /* F10 */, Qt::Key_F10},
    {111, 0xffc9 /* F12 */, Qt::Key_F12},
    {113, 0xffcc /* F15 */, Qt::Key_F15},
    {114, 0xff63 /* Insert, where the Help key sits */, Qt::Key_Insert},
    {115, 0xff50 /* Home */, Qt::Key_Home, nullptr, u'\uF729'},
    {116, 0xff55 /* Page_Up */, Qt::Key_PageUp, nullptr, u'\uF72C'},
    {117, 0xffff /* Delete */, Qt::Key_Delete, nullptr, u'\uF728'},
    {118, 0xffc1 /* F4 */, Qt::Key_F4},
    {119, 0xff57 /* End */, Qt::Key_End, nullptr, u'\uF72B'},
    {120, 0xffbf /* F2 */, Qt::Key_F2},
    {121, 0xff56 /* Page_Down */, Qt::Key_PageDown, nullptr, u'\uF72D'},
    {122, 0xffbe /* F1 */, Qt::Key_F1},
    {123, 0xff51 /* Left */, Qt::Key_Left, "\u2190", u'\uF702'},
    {124, 0xff53 /* Right */, Qt::Key_Right, "\u2192", u'\uF703'},
    {125, 0xff54 /* Down */, Qt::Key_Down, "\u2193", u'\uF701'},
    {126, 0xff52 /* Up */, Qt::Key_Up, "\u2191", u'\uF700'},
};

// Keysyms and Qt keys that only ever arrive when reading keys: other spellings of a key above. A keysym
// of 0 means the spelling is Qt's only.
constexpr Key otherSpellings[] = {
    {18, '!'}, {19, '@'}, {20, '#'}, {21, '$'}, {23, '%'}, {22, '^'}, {26, '&'}, {28, '*'}, {25, '('},
    {29, ')'}, {27, '_'}, {24, '+'}, {33, '{'}, {30, '}'}, {41, ':'}, {39, '"'}, {42, '|'}, {43, '<'},
    {47, '>'}, {44, '?'}, {50, '~'},
    {48, 0xfe20 /* ISO_Left_Tab, Shift+Tab */, Qt::Key_Backtab},
    {58, 0xffe7 /* Meta_L */}, {61, 0xffe8 /* Meta_R */}, {61, 0xfe03 /* ISO_Level3_Shift (AltGr) */},
    {59, 0, Qt::Key_Meta},
};

struct Tables {
    QHash<quint16, const Key*> keyByCode;
    QHash<quint32, quint16> codeByKeysym;
    QHash<int, quint16> codeByQtKey;
};

const Tables& tables()
{
    static const Tables built = [] {
        Tables t;
        for (const Key& key : keys) {
            if (!t.keyByCode.contains(key.keyCode))
                t.keyByCode.insert(key.keyCode, &key);
            t.codeByKeysym.insert(key.keysym, key.keyCode);
            // Letters arrive upper-case while Shift or Caps Lock is on.
            if (key.keysym >= 'a' && key.keysym <= 'z')
                t.codeByKeysym.insert(key.keysym - 'a' + 'A', key.keyCode);
            if (key.qtKey)
                t.codeByQtKey.insert(key.qtKey, key.keyCode);
        }
        for (const Key& key : otherSpellings) {
            if (key.keysym && !t.codeByKeysym.contains(key.keysym))
                t.codeByKeysym.insert(key.keysym, key.keyCode);
            if (key.qtKey)
                t.codeByQtKey.insert(key.qtKey, key.keyCode);
        }
        return t;
    }();
    return built;
}

const Key* find(quint16 keyCode)
{
    return tables().keyByCode.value(keyCode, nullptr);
}

struct ModifierKey {
    quint32 flag;
    quint16 left;
    quint16 right;
};
constexpr ModifierKey modifierKeys[] = {
    {ModifierFlag::ctrl, KeyCode::ctrl, 54},
    {ModifierFlag::alt, KeyCode::alt, 61},
    {ModifierFlag::shift, KeyCode::shift, 60},
    {ModifierFlag::super, KeyCode::super, 62},
};

} // namespace

std::optional<quint32> KeyTable::keysym(quint16 keyCode)
{
    const Key* key = find(keyCode);
    return key ? std::optional(key->keysym) : std::nullopt;
}

std::optional<quint16> KeyTable::keyCode(quint32 keysym)
{
    const auto it = tables().codeByKeysym.constFind(keysym);
    if (it == tables().codeByKeysym.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<quint16> KeyTable::keyCodeForQtKey(int qtKey)
{
    if (const auto it = tables().codeByQtKey.constFind(qtKey); it != tables().codeByQtKey.constEnd())
        return it.value();
    // Latin-1 keys: the Qt key is the upper-case character, which is also its keysym.
    return qtKey > 0 && qtKey < 0x100 ? keyCode(quint32(qtKey)) : std::nullopt;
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

QString KeyTable::name(quint16 keyCode)
{
    const Key* key = find(keyCode);
    return key && key->name ? QString::fromUtf8(key->name) : QString();
}

QString KeyTable::menuKey(quint16 keyCode)
{
    const Key* key = find(keyCode);
    return key && key->menuKey ? QString(QChar(key->menuKey)) : QString();
}

} // namespace platform
