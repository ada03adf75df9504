#include "shortcuts/ShortcutRecorderView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

struct Key {
    Qt::Key qtKey;
    quint32 keysym;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// Delivers the key to `target` as the window system would: the shortcut override first, then the press.
void typeKey(QWidget& target, const Key& key)
{
    QKeyEvent override(QEvent::ShortcutOverride, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &override);
    QKeyEvent press(QEvent::KeyPress, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &press);
}

class ShortcutRecorderViewTest : public ::testing::Test {
protected:
    ShortcutRecorderViewTest()
        : view(ShortcutAction::copyToQueue, defaultShortcut(ShortcutAction::copyToQueue))
    {
        view.onChanged = [this](const Shortcut& shortcut) { reported.append(shortcut); };
        view.show();
        editor.show();
    }

    ShortcutRecorderView view;
    QLineEdit editor;
    QList<Shortcut> reported;
};

TEST_F(ShortcutRecorderViewTest, TheNextKeyBecomesTheShortcutAndReachesNoOtherWidget)
{
    struct Case {
        const char* name;
        Key key;
        Shortcut expected;
    };
    const QList<Case> cases = {
        {"a letter alone", {Qt::Key_A, 'a', Qt::NoModifier, "a"}, Shortcut(0, 0)},
        {"Ctrl+Alt+Down", {Qt::Key_Down, 0xff54, Qt::ControlModifier | Qt::AltModifier, {}},
         Shortcut(125, Shortcut::ctrl | Shortcut::alt)},
        {"Super+Shift+Space", {Qt::Key_Space, ' ', Qt::MetaModifier | Qt::ShiftModifier, " "},
         Shortcut(49, Shortcut::super | Shortcut::shift)},
        {"Ctrl+Q, shifted letter spelling", {Qt::Key_Q, 'Q', Qt::ControlModifier | Qt::ShiftModifier, "Q"},
         Shortcut(12, Shortcut::ctrl | Shortcut::shift)},
    };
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

TEST_F(ShortcutRecorderViewTest, AModifierAloneKeepsRecordingUntilTheKey)
{
    view.click();
    typeKey(editor, {Qt::Key_Control, 0xffe3, Qt::ControlModifier, {}});
    EXPECT_TRUE(view.isRecording());
    typeKey(editor, {Qt::Key_W, 'w', Qt::ControlModifier, "w"});
    EXPECT_EQ(view.shortcut(), Shortcut(13, Shortcut::ctrl));
}

TEST_F(ShortcutRecorderViewTest, ASecondClickWhileRecordingChangesNothingAndOneKeyEndsIt)
{
    view.click();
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
    typeKey(editor, {Qt::Key_D, 'd', Qt::NoModifier, "d"});
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(editor.text(), "d");
}

} // namespace
