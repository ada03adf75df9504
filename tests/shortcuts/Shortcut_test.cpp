/*
 * Pins down the table of shortcut actions and the value type that holds one key with its
 * modifiers. The action tests fix raw names, titles, defaults and the order of the lists. The
 * shortcut tests follow a value from construction, where modifiers are normalized, to its display
 * text, its key equivalent, and its equality and hash. Most are tables of input and expected
 * output, so a new key or action means a new row.
 */
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

} // namespace

TEST(ShortcutAction, CasesTitlesDefaultsAndListsInDeclarationOrder)
{
    // Built from allCases() in its own order, so moving a case fails here just as renaming one
    // does.
    const QStringList raw = [] {
        QStringList names;
        for (ShortcutAction action : ShortcutActions::allCases())
            names << rawValue(action);
        return names;
    }();
    EXPECT_EQ(raw, QStringList({"copyToQueue", "cutToQueue", "openPastePanel", "clearQueue", "snipToQueue",
                                "snipSmartCapture", "pasteAllVertical", "pasteAllInline", "captureSmartSource"}));

    struct Row {
        ShortcutAction action;
        const char* title;
        // Filled from expressions such as `Qt::ALT | Qt::Key_C`, which relies on Shortcut
        // converting implicitly from a QKeyCombination.
        Shortcut shortcut;
    };
    const Row rows[] = {
        {ShortcutAction::copyToQueue, "Copy to Queue", Qt::ALT | Qt::Key_C},
        {ShortcutAction::cutToQueue, "Cut to Queue", Qt::ALT | Qt::Key_X},
        {ShortcutAction::openPastePanel, "Open Paste Panel", Qt::ALT | Qt::Key_V},
        {ShortcutAction::clearQueue, "Clear Queue", Qt::CTRL | Qt::ALT | Qt::Key_Backspace},
        {ShortcutAction::snipToQueue, "Snip to Queue", Qt::ALT | Qt::Key_S},
        {ShortcutAction::snipSmartCapture, "Smart Capture from Screen", Qt::ALT | Qt::SHIFT | Qt::Key_S},
        {ShortcutAction::pasteAllVertical, "Paste vertical / Fill Column", Qt::CTRL | Qt::Key_Down},
        {ShortcutAction::pasteAllInline, "Paste inline / Fill Row", Qt::CTRL | Qt::Key_Right},
        {ShortcutAction::captureSmartSource, "Smart Capture from Selection", Qt::ALT | Qt::SHIFT | Qt::Key_C},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.action).toStdString());
        EXPECT_EQ(title(row.action), QString::fromUtf8(row.title));
        EXPECT_EQ(defaultShortcut(row.action), row.shortcut);
    }

    using A = ShortcutAction;
    // The settings order is the global actions followed by the panel ones. It differs from the
    // declaration order, where captureSmartSource comes last, after both paste actions; here it
    // stands before them.
    const QList<A> global{A::copyToQueue, A::cutToQueue,       A::openPastePanel,    A::clearQueue,
                          A::snipToQueue, A::snipSmartCapture, A::captureSmartSource};
    EXPECT_EQ(ShortcutActions::globalActions(), global);
    EXPECT_EQ(ShortcutActions::panelActions(), QList<A>({A::pasteAllVertical, A::pasteAllInline}));
    EXPECT_EQ(ShortcutActions::settingsActions(), global + QList<A>({A::pasteAllVertical, A::pasteAllInline}));
}

TEST(ShortcutAction, FromRawValueAcceptsOnlyTheExactCaseNames)
{
    EXPECT_EQ(shortcutActionFromRawValue("copyToQueue"), ShortcutAction::copyToQueue);
    EXPECT_EQ(shortcutActionFromRawValue("captureSmartSource"), ShortcutAction::captureSmartSource);
    // Near misses: wrong case at the start, wrong case inside, a trailing space, nothing at all,
    // and a word that is no case. None may be trimmed or case-folded into a match.
    for (const char* other : {"CopyToQueue", "copytoqueue", "copyToQueue ", "", "title"})
        EXPECT_EQ(shortcutActionFromRawValue(other), std::nullopt) << other;
}

TEST(Shortcut, EveryWayOfMakingOneKeepsTheFourModifiersAndTheKeypadFlag)
{
    // Stands for any modifier outside the kept set. Both constructors and normalize() must drop
    // it, or two shortcuts with the same visible keys would compare unequal.
    const Qt::KeyboardModifiers others = Qt::GroupSwitchModifier;
    EXPECT_EQ(Shortcut(Qt::Key_C, Qt::AltModifier | others).modifiers, Qt::AltModifier);
    EXPECT_EQ(Shortcut(QKeyCombination(Qt::AltModifier | others, Qt::Key_C)), Qt::ALT | Qt::Key_C);
    EXPECT_EQ(Shortcut::normalize(Qt::ControlModifier | Qt::KeypadModifier | others),
              Qt::ControlModifier | Qt::KeypadModifier);
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    EXPECT_EQ(Shortcut::normalize(all), all);
    // held() leaves out the keypad flag, which tells where a key sits and is not a key being held
    // down. The keypad's 1 alone therefore gives no modifier, and with Alt it gives Alt.
    EXPECT_EQ(Shortcut(Qt::Key_1, Qt::KeypadModifier).held(), Qt::NoModifier);
    EXPECT_EQ(Shortcut(Qt::Key_1, Qt::KeypadModifier | Qt::AltModifier).held(), Qt::AltModifier);
}

TEST(Shortcut, DisplayStringUsesLinuxKeyNames)
{
    struct Row {
        Shortcut shortcut;
        const char* expected;
    };
    // Modifiers come out as Ctrl, Alt, Shift, Super whatever order they were combined in, as the
    // Space row shows by starting from Super. The keypad's 1 has a stored number of its own, 83,
    // so it does not read as "1". F21 has no stored number and shows a bare question mark.
    const Row rows[] = {
        {Qt::ALT | Qt::Key_C, "Alt+C"},
        {Qt::CTRL | Qt::ALT | Qt::Key_Backspace, "Ctrl+Alt+Backspace"},
        {Qt::ALT | Qt::SHIFT | Qt::Key_S, "Alt+Shift+S"},
        {Qt::META | Qt::ALT | Qt::SHIFT | Qt::CTRL | Qt::Key_Space, "Ctrl+Alt+Shift+Super+Space"},
        {Qt::CTRL | Qt::Key_Down, "Ctrl+\u2193"},
        {Qt::CTRL | Qt::Key_Right, "Ctrl+\u2192"},
        {Shortcut(Qt::Key_Left, {}), "\u2190"},
        {Shortcut(Qt::Key_Up, {}), "\u2191"},
        {Shortcut(Qt::Key_Return, {}), "Enter"},
        {Shortcut(Qt::Key_Enter, {}), "Enter"},
        {Qt::ALT | Qt::Key_Tab, "Alt+Tab"},
        {Shortcut(Qt::Key_Escape, {}), "Esc"},
        // Keys without a name of their own show their stored number.
        {Qt::CTRL | Qt::Key_Home, "Ctrl+?(115)"},
        {Shortcut(Qt::Key_F1, {}), "?(122)"},
        {Shortcut(Qt::Key_1, Qt::KeypadModifier), "?(83)"},
        {Shortcut(Qt::Key_F21, {}), "?"},
        {Shortcut(Qt::Key_QuoteLeft, {}), "`"},
        {Qt::SHIFT | Qt::Key_Backslash, "Shift+\\"},
        {Shortcut(Qt::Key_6, {}), "6"},
        {Shortcut(Qt::Key_5, {}), "5"},
    };
    // The expected strings hold arrows as UTF-8 bytes, so they are decoded with fromUtf8 before
    // comparing.
    for (const Row& row : rows)
        EXPECT_EQ(row.shortcut.displayString(), QString::fromUtf8(row.expected)) << row.expected;
}

TEST(Shortcut, KeyEquivalent)
{
    struct Row {
        Shortcut shortcut;
        QString expected;
    };
    // Letters give their lowercase character, and Return and Enter share the carriage return.
    // Arrows and the Home, End, Page and Delete keys map to code points in Unicode's private use
    // area, from 0xF700 for Up to 0xF72D for Page Down. Keys without an equivalent give an empty
    // string: the keypad's 1 is among them, so the flag matters here as well as the key.
    const Row rows[] = {
        {Shortcut(Qt::Key_A, {}), "a"},
        {Shortcut(Qt::Key_C, {}), "c"},
        {Shortcut(Qt::Key_QuoteLeft, {}), "`"},
        {Shortcut(Qt::Key_Return, {}), QString(QChar(0x0D))},
        {Shortcut(Qt::Key_Enter, {}), QString(QChar(0x0D))},
        {Shortcut(Qt::Key_Tab, {}), QString(QChar(0x09))},
        {Shortcut(Qt::Key_Space, {}), " "},
        {Shortcut(Qt::Key_Backspace, {}), QString(QChar(0x08))},
        {Shortcut(Qt::Key_Escape, {}), QString(QChar(0x1B))},
        {Shortcut(Qt::Key_Home, {}), QString(QChar(0xF729))},
        {Shortcut(Qt::Key_PageUp, {}), QString(QChar(0xF72C))},
        {Shortcut(Qt::Key_Delete, {}), QString(QChar(0xF728))},
        {Shortcut(Qt::Key_End, {}), QString(QChar(0xF72B))},
        {Shortcut(Qt::Key_PageDown, {}), QString(QChar(0xF72D))},
        {Shortcut(Qt::Key_Left, {}), QString(QChar(0xF702))},
        {Shortcut(Qt::Key_Right, {}), QString(QChar(0xF703))},
        {Shortcut(Qt::Key_Down, {}), QString(QChar(0xF701))},
        {Shortcut(Qt::Key_Up, {}), QString(QChar(0xF700))},
        {Shortcut(Qt::Key_F1, {}), ""},
        {Shortcut(Qt::Key_1, Qt::KeypadModifier), ""},
        {Shortcut(Qt::Key_Control, {}), ""},
    };
    // The display text labels a failing row, because many of the expected characters are not
    // printable.
    for (const Row& row : rows)
        EXPECT_EQ(row.shortcut.keyEquivalent(), row.expected) << row.shortcut.displayString().toStdString();
}

TEST(Shortcut, EqualityAndHashFollowKeyAndModifiers)
{
    // Equal because the extra modifier is gone once the right-hand shortcut is constructed, so
    // comparison needs no masking of its own.
    EXPECT_EQ(Shortcut(Qt::ALT | Qt::Key_C), Shortcut(Qt::Key_C, Qt::AltModifier | Qt::GroupSwitchModifier));
    EXPECT_NE(Shortcut(Qt::ALT | Qt::Key_C), Shortcut(Qt::CTRL | Qt::Key_C));
    EXPECT_NE(Shortcut(Qt::ALT | Qt::Key_C), Shortcut(Qt::ALT | Qt::Key_V));
    // The keypad flag is part of the identity: Alt with the keypad's 1 and Alt with the 1 of the
    // number row are two shortcuts.
    EXPECT_NE(Shortcut(Qt::ALT | Qt::Key_1), Shortcut(Qt::Key_1, Qt::AltModifier | Qt::KeypadModifier));
    // Equal shortcuts must hash alike for QHash lookups to work. Unequal ones may collide in
    // general, so the next check just shows that the modifiers take part in the hash and not the
    // key alone.
    EXPECT_EQ(qHash(Shortcut(Qt::ALT | Qt::Key_C)), qHash(Shortcut(Qt::ALT | Qt::Key_C)));
    EXPECT_NE(qHash(Shortcut(Qt::ALT | Qt::Key_C)), qHash(Shortcut(Qt::CTRL | Qt::Key_C)));
}
