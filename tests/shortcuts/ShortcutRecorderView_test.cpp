/*
 * Drives the shortcut recorder with synthetic key events and checks what it stores, reports and
 * lets through. The fixture puts the view and a text field in one window and makes a second line
 * edit a window of its own. A click on the view starts recording, then keys are sent to the text
 * field or the other window, not to the view, so a recorded key must have been caught on its way
 * to another widget. The fixture's two lists gather what the view's callbacks deliver, and the
 * tests compare them with the view's own state and the text that arrived.
 */
#include "shortcuts/ShortcutRecorderView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One key stroke as the event carries it. `keysym` becomes the event's native virtual key, while
// the scan code and native modifiers are sent as 0, so a recorder can tell keys apart by Qt key,
// keysym, modifiers and text alone.
struct Key {
    Qt::Key qtKey;
    quint32 keysym;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// Delivers the key to `target` as the window system would: the shortcut override first, then the press.
void typeKey(QWidget& target, const Key& key)
{
    // The press follows whether or not this event was accepted, so a test sees what both
    // deliveries do together.
    QKeyEvent override(QEvent::ShortcutOverride, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &override);
    QKeyEvent press(QEvent::KeyPress, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &press);
}

// The recorder in a settings window beside a text field, and another window of the program (the sign-in
// window, say).
class ShortcutRecorderViewTest : public ::testing::Test {
protected:
    ShortcutRecorderViewTest()
    {
        // Both callbacks are set before a test can click, so the lists hold the changes from the
        // first recording on.
        view.onChanged = [this](const Shortcut& shortcut) { reported.append(shortcut); };
        view.onRecordingChanged = [this](bool recording) { recordingChanges.append(recording); };
        window.show();
        otherWindow.show();
    }

    QWidget window;
    // `window` is the Qt parent of the view and the editor and deletes them, so they are held by
    // reference and must be declared after it.
    ShortcutRecorderView& view
        = *new ShortcutRecorderView(ShortcutAction::copyToQueue, defaultShortcut(ShortcutAction::copyToQueue), &window);
    QLineEdit& editor = *new QLineEdit(&window);
    // Without a parent this line edit is a top-level window itself, which makes it both the other
    // window and the place its typed text shows up.
    QLineEdit otherWindow;
    QList<Shortcut> reported;
    QList<bool> recordingChanges;
};

TEST_F(ShortcutRecorderViewTest, TheNextKeyBecomesTheShortcutAndReachesNoOtherWidget)
{
    struct Case {
        const char* name;
        Key key;
        Shortcut expected;
    };
    // The expected shortcut is the normalized key, not always the one in the event. Ctrl+Shift+2
    // arrives as Key_At with keysym '@' and must be stored as Key_2 with Shift kept; Backtab
    // becomes Tab. The keypad's 1 keeps the keypad flag, but the keypad's Enter loses it. A letter
    // without a modifier is taken too: demanding a modifier is left to the validation.
    const QList<Case> cases = {
        {"a letter alone", {Qt::Key_A, 'a', Qt::NoModifier, "a"}, Shortcut(Qt::Key_A, {})},
        {"Ctrl+Alt+Down", {Qt::Key_Down, 0xff54, Qt::ControlModifier | Qt::AltModifier, {}},
         Shortcut(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier)},
        {"Super+Shift+Space", {Qt::Key_Space, ' ', Qt::MetaModifier | Qt::ShiftModifier, " "},
         Shortcut(Qt::Key_Space, Qt::MetaModifier | Qt::ShiftModifier)},
        {"Ctrl+Q, shifted letter spelling", {Qt::Key_Q, 'Q', Qt::ControlModifier | Qt::ShiftModifier, "Q"},
         Shortcut(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier)},
        {"Ctrl+Shift+2, which Qt spells by its symbol", {Qt::Key_At, '@', Qt::ControlModifier | Qt::ShiftModifier, "@"},
         Shortcut(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier)},
        {"Shift+Tab, which Qt spells Backtab", {Qt::Key_Backtab, 0xfe20, Qt::AltModifier | Qt::ShiftModifier, {}},
         Shortcut(Qt::Key_Tab, Qt::AltModifier | Qt::ShiftModifier)},
        {"the keypad's 1", {Qt::Key_1, 0xffb1, Qt::ControlModifier | Qt::KeypadModifier, "1"},
         Shortcut(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier)},
        {"the keypad's Enter is Enter", {Qt::Key_Enter, 0xff8d, Qt::AltModifier | Qt::KeypadModifier, "\r"},
         Shortcut(Qt::Key_Enter, Qt::AltModifier)},
    };
    // All cases share one view, so each starts with the previous case's shortcut stored and must
    // replace it. `reported` is cleared to show exactly one report per recording.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        view.click();
        ASSERT_TRUE(view.isRecording());
        EXPECT_EQ(view.labelText(), QStringLiteral("Press new shortcut\u2026"));

        typeKey(editor, c.key);

        EXPECT_FALSE(view.isRecording());
        EXPECT_EQ(view.shortcut(), c.expected);
        EXPECT_EQ(reported, QList<Shortcut>{c.expected});
        EXPECT_EQ(view.labelText(), c.expected.displayString());
        EXPECT_TRUE(editor.text().isEmpty()) << "the key was swallowed";
    }
}

TEST_F(ShortcutRecorderViewTest, EscapeEndsRecordingAndKeepsTheShortcut)
{
    view.click();
    typeKey(editor, {Qt::Key_Escape, 0xff1b, Qt::NoModifier, {}});
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.shortcut(), defaultShortcut(ShortcutAction::copyToQueue));
    EXPECT_TRUE(reported.isEmpty());
}

// A key the settings have no stored form for (a Cyrillic letter, F21) is not taken.
TEST_F(ShortcutRecorderViewTest, AKeyThatCannotBeStoredKeepsRecording)
{
    view.click();
    // Both keys come with Alt, so it is the key itself that gets them refused, not a missing
    // modifier.
    typeKey(editor, {Qt::Key(0x416), 0x6f6, Qt::AltModifier, QString(QChar(0x416))});
    typeKey(editor, {Qt::Key_F21, 0xffd2, Qt::AltModifier, {}});
    EXPECT_TRUE(view.isRecording());
    EXPECT_TRUE(reported.isEmpty());
    // F20 is the last function key accepted here, next to the refused F21. Recording it without
    // another click shows that the refusals left the recording running.
    typeKey(editor, {Qt::Key_F20, 0xffd1, Qt::AltModifier, {}});
    EXPECT_EQ(reported, QList<Shortcut>{Shortcut(Qt::Key_F20, Qt::AltModifier)});
}

TEST_F(ShortcutRecorderViewTest, AModifierAloneKeepsRecordingUntilTheKey)
{
    view.click();
    // A press of Ctrl carries the Ctrl flag already, so the recorder has to recognize the key
    // itself as a modifier and wait.
    typeKey(editor, {Qt::Key_Control, 0xffe3, Qt::ControlModifier, {}});
    EXPECT_TRUE(view.isRecording());
    typeKey(editor, {Qt::Key_W, 'w', Qt::ControlModifier, "w"});
    EXPECT_EQ(view.shortcut(), Shortcut(Qt::Key_W, Qt::ControlModifier));
}

TEST_F(ShortcutRecorderViewTest, ASecondClickWhileRecordingChangesNothingAndOneKeyEndsIt)
{
    view.click();
    // A second click must neither cancel nor start a nested recording; if it did either, the one
    // key below would not end it with a single report.
    view.click();
    EXPECT_TRUE(view.isRecording());
    typeKey(editor, {Qt::Key_B, 'b', Qt::AltModifier, "b"});
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(reported.size(), 1);

    typeKey(editor, {Qt::Key_C, 'c', Qt::NoModifier, "c"});
    EXPECT_EQ(editor.text(), "c") << "once recorded, keys flow normally again";
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(ShortcutRecorderViewTest, HidingTheViewStopsRecording)
{
    view.click();
    view.hide();
    EXPECT_FALSE(view.isRecording());
    // A bare letter can be recorded, so an empty `reported` together with the "d" in the editor
    // shows that the key was no longer intercepted.
    typeKey(editor, {Qt::Key_D, 'd', Qt::NoModifier, "d"});
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(editor.text(), "d");
}

// A key typed into another window of the program is that window's, and the recording goes on.
TEST_F(ShortcutRecorderViewTest, KeysOfAnotherWindowAreNotRecorded)
{
    view.click();
    // Alt+A would be a valid recording in the settings window, so the receiving window is what
    // makes the difference here.
    typeKey(otherWindow, {Qt::Key_A, 'a', Qt::AltModifier, "a"});
    typeKey(otherWindow, {Qt::Key_B, 'b', Qt::NoModifier, "b"});
    EXPECT_TRUE(view.isRecording());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(otherWindow.text(), "ab") << "the keys are the other window's";

    typeKey(editor, {Qt::Key_S, 's', Qt::AltModifier, "s"});
    EXPECT_EQ(reported, QList<Shortcut>{Shortcut(Qt::Key_S, Qt::AltModifier)});
}

// Switching to another window ends the recording, which gives the hot keys back.
TEST_F(ShortcutRecorderViewTest, LosingTheFocusEndsRecording)
{
    // The window must be active first, or there would be no focus to lose. Activation arrives
    // through the event loop, hence the waits; a timeout ends the test at the assertion.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.click();
    ASSERT_TRUE(view.isRecording());

    otherWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
    EXPECT_FALSE(view.isRecording());
    // Exactly one start and one stop: a repeated notification would add an entry and fail the
    // comparison.
    EXPECT_EQ(recordingChanges, (QList<bool>{true, false}));
    typeKey(editor, {Qt::Key_D, 'd', Qt::NoModifier, "d"});
    EXPECT_TRUE(reported.isEmpty());
}

} // namespace
