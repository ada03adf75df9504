/*
 * Tests the button that records a keyboard shortcut. A click installs an event monitor, which
 * takes the next key press wherever in the program it lands, turns it into a Shortcut, reports it
 * through onChanged and removes itself. Escape or hiding the control ends the recording without a
 * new shortcut. The tests send their keys to a neighbouring line edit, so its text shows whether a
 * key was swallowed.
 */
#include "app/ShortcutRecorderView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class ShortcutRecorderViewTest : public testing::Test {
protected:
    ShortcutRecorderViewTest()
    {
        view.onChanged = [this](const Shortcut& shortcut) { reported.append(shortcut); };
        window.show();
    }

    // A key press that lands in another widget of the program, as X11 reports it (with its keysym).
    void pressElsewhere(int qtKey, quint32 keysym, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        // sendEvent() delivers at once, and the event passes the program's event filters before it
        // reaches the line edit, so a recording can take it away.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, 0, keysym, 0, text);
        QApplication::sendEvent(&other, &event);
    }

    // The window is declared first and so destroyed last; its two children detach themselves
    // before it goes and are not deleted twice.
    QWidget window;
    ShortcutRecorderView view{ShortcutAction::openPastePanel, Shortcut(9, Shortcut::option), &window};
    QLineEdit other{&window};
    QList<Shortcut> reported;
};

TEST_F(ShortcutRecorderViewTest, AClickRecordsTheNextKeyWithItsModifiersAndSwallowsIt)
{
    EXPECT_EQ(view.text(), Shortcut(9, Shortcut::option).displayString());
    view.click();
    EXPECT_TRUE(view.isRecording());
    EXPECT_EQ(view.text(), QStringLiteral("Press new shortcut…"));

    // Holding Ctrl and Shift first does not end the recording.
    pressElsewhere(Qt::Key_Control, 0xffe3, Qt::ControlModifier);
    pressElsewhere(Qt::Key_Shift, 0xffe1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(view.isRecording());

    // Ctrl is stored as command, the keypad flag is dropped and V becomes key code 9, so the
    // result is 9 with command and shift.
    pressElsewhere(Qt::Key_V, 'V', Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.eventMonitor(), nullptr);
    EXPECT_EQ(reported, QList<Shortcut>({Shortcut(9, Shortcut::command | Shortcut::shift)}));
    EXPECT_EQ(view.shortcut(), Shortcut(9, Shortcut::command | Shortcut::shift));
}

TEST_F(ShortcutRecorderViewTest, EscapeEndsTheRecordingAndKeepsTheShortcut)
{
    view.click();
    pressElsewhere(Qt::Key_Escape, 0xff1b, Qt::NoModifier);
    EXPECT_FALSE(view.isRecording());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(view.shortcut(), Shortcut(9, Shortcut::option));
    EXPECT_EQ(view.text(), Shortcut(9, Shortcut::option).displayString());
}

TEST_F(ShortcutRecorderViewTest, AKeyWithoutModifiersIsRecordedAsItIs)
{
    view.click();
    pressElsewhere(Qt::Key_A, 'a', Qt::NoModifier, QStringLiteral("a"));
    // Key code 0 is the A key here, so a shortcut of two zeros is a real value and not an empty
    // one.
    EXPECT_EQ(reported, QList<Shortcut>({Shortcut(0, 0)}));
    EXPECT_TRUE(other.text().isEmpty()); // swallowed
}

TEST_F(ShortcutRecorderViewTest, ASecondClickWhileRecordingInstallsNoSecondMonitor)
{
    view.click();
    QObject* monitor = view.eventMonitor();
    ASSERT_NE(monitor, nullptr);
    view.click();
    EXPECT_EQ(view.eventMonitor(), monitor);
    pressElsewhere(Qt::Key_Down, 0xff54, Qt::ControlModifier);
    EXPECT_EQ(reported.size(), 1);
    // Once recording ended, keys reach their widgets again.
    pressElsewhere(Qt::Key_B, 'b', Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(other.text(), QStringLiteral("b"));
}

TEST_F(ShortcutRecorderViewTest, HidingTheControlEndsTheRecording)
{
    view.click();
    window.hide();
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.eventMonitor(), nullptr);
}

} // namespace
