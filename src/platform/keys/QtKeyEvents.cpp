/*
 * Brings Qt key events into one form, a key plus the modifiers held with it, so that the shifted
 * and unshifted spellings of a key come out the same. The event overload of combination() and
 * inputEvent() both lead to the overload that takes a plain key and modifiers, where the modifiers
 * are masked, keypad twins are set apart and the remaining keys are mapped to their unshifted key.
 * isModifierKey() stands apart and looks at the raw key.
 */
#include "platform/keys/QtKeyEvents.h"

#include <QKeyEvent>

namespace platform {

namespace {

// The keys Qt reports by the character Shift types on them (US layout), and the key they are typed on.
constexpr std::pair<Qt::Key, Qt::Key> shiftedKeys[] = {
    {Qt::Key_Exclam, Qt::Key_1},        {Qt::Key_At, Qt::Key_2},           {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},        {Qt::Key_Percent, Qt::Key_5},      {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},     {Qt::Key_Asterisk, Qt::Key_8},     {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},    {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe}, {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_Less, Qt::Key_Comma},      {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_Backtab, Qt::Key_Tab},
};

// The keypad's keys that have a twin in the main block.
bool hasMainBlockTwin(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Period:
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Slash:
    case Qt::Key_Minus:
    case Qt::Key_Equal:
        return true;
    default:
        // Relies on Qt's digit keys having consecutive values, from Key_0 (0x30) to Key_9 (0x39).
        return key >= Qt::Key_0 && key <= Qt::Key_9;
    }
}

Qt::Key unshifted(Qt::Key key)
{
    for (const auto& [shifted, base] : shiftedKeys) {
        if (shifted == key)
            return base;
    }
    return key;
}

} // namespace

QKeyCombination QtKeyEvents::combination(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const auto key = Qt::Key(qtKey);
    Qt::KeyboardModifiers kept = modifiers & heldModifiers;
    // Must come before unshifted(): keypad plus arrives as Key_Plus with the keypad bit and stays
    // Key_Plus, where the table would turn it into Key_Equal. The bit is added back because the
    // mask above removed it.
    if (modifiers.testFlag(Qt::KeypadModifier) && hasMainBlockTwin(key))
        return QKeyCombination(kept | Qt::KeypadModifier, key);
    // Qt's Key_Meta is the Super key of X11 keyboards, as its modifier is.
    return QKeyCombination(kept, key == Qt::Key_Meta ? Qt::Key_Super_L : unshifted(key));
}

QKeyCombination QtKeyEvents::combination(const QKeyEvent& event)
{
    return combination(event.key(), event.modifiers());
}

InputEvent QtKeyEvents::inputEvent(const QKeyEvent& event)
{
    InputEvent input;
    // An event of any type other than KeyRelease becomes a key-down.
    input.type = event.type() == QEvent::KeyRelease ? InputEvent::Type::keyUp : InputEvent::Type::keyDown;
    const QKeyCombination keys = combination(event);
    input.key = keys.key();
    input.modifiers = keys.keyboardModifiers();
    return input;
}

bool QtKeyEvents::isModifierKey(const QKeyEvent& event)
{
    // Tests the key before combination() has turned Key_Meta into Key_Super_L, so both spellings
    // are listed.
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace platform
