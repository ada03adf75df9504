/*
 * Checks the main menu in two steps: first the model's sections, keys and key lookup as plain
 * data, then a MainMenu performing commands on a focused text field. What perform returns tells
 * whether the command applied, which depends on the focus and on the field being editable. The
 * last test runs a real event loop to see Ctrl+Q end it.
 */
#include "app/menu/MainMenu.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Writes a section as one line per item, so that order and keys are compared together. An item
// without a key ends in empty brackets, as in "Check for Updates... []".
QStringList outline(const MainMenuSection& section)
{
    QStringList lines;
    for (const MainMenuItem& item : section.items)
        lines.append(item.isSeparator() ? QStringLiteral("---")
                                        : item.title + QStringLiteral(" [") + item.key.toString() + QLatin1Char(']'));
    return lines;
}

TEST(MainMenuTest, TheApplicationMenuAndTheEditMenu)
{
    const std::vector<MainMenuSection> sections = MainMenuModel::sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "");
    EXPECT_EQ(outline(sections[0]), (QStringList{"Check for Updates... []", "---", "Quit Vendrigal [Ctrl+Q]"}));
    EXPECT_EQ(sections[1].title, "Edit");
    EXPECT_EQ(outline(sections[1]), (QStringList{"Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]", "---", "Cut [Ctrl+X]",
                                                 "Copy [Ctrl+C]", "Paste [Ctrl+V]", "Select All [Ctrl+A]"}));
    EXPECT_EQ(MainMenuModel::commandForKey(QKeySequence(Qt::CTRL | Qt::Key_Q)), MainMenuCommand::quit);
    EXPECT_EQ(MainMenuModel::commandForKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), MainMenuCommand::redo);
    EXPECT_EQ(MainMenuModel::commandForKey(QKeySequence(Qt::CTRL | Qt::Key_W)), std::nullopt);
    // Check for Updates has an empty key itself, so a plain comparison of keys would wrongly find
    // it here.
    EXPECT_EQ(MainMenuModel::commandForKey(QKeySequence()), std::nullopt);
}

// A titled window of the program with one text field that has the focus.
class MainMenuEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        field = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus needs an active window; without this wait the commands might find no
        // focused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QApplication::processEvents();
    }

    testsupport::FakeEnvironment fakes;
    QWidget window;
    QLineEdit* field = nullptr;
    MainMenu menu;
};

TEST_F(MainMenuEditTest, EditCommandsActOnTheFocusedField)
{
    field->setText("hello");
    // Nothing is selected beforehand, so the selection checked below comes from the command.
    field->deselect();
    EXPECT_TRUE(menu.perform(MainMenuCommand::selectAll));
    EXPECT_EQ(field->selectedText(), "hello");
    EXPECT_TRUE(menu.perform(MainMenuCommand::cut));
    EXPECT_EQ(field->text(), "");
    // setText cleared the field's undo history, so the cut is the one step that undo can take
    // back.
    EXPECT_TRUE(menu.perform(MainMenuCommand::undo));
    EXPECT_EQ(field->text(), "hello");
    EXPECT_TRUE(menu.perform(MainMenuCommand::redo));
    EXPECT_EQ(field->text(), "");
}

TEST_F(MainMenuEditTest, CommandsThatDoNotApplyAreLeftAlone)
{
    field->setText("fixed");
    field->setReadOnly(true);
    field->selectAll();
    EXPECT_FALSE(menu.perform(MainMenuCommand::cut));
    EXPECT_FALSE(menu.perform(MainMenuCommand::paste));
    EXPECT_EQ(field->text(), "fixed");
    EXPECT_TRUE(menu.perform(MainMenuCommand::copy)) << "copying from a read-only field applies";

    // The focus moves to the window itself, which is no text field.
    field->clearFocus();
    window.setFocus();
    EXPECT_FALSE(menu.perform(MainMenuCommand::selectAll)) << "no text field has the focus";
}

TEST_F(MainMenuEditTest, CtrlQInATitledWindowQuits)
{
    MainMenu withQuit;
    withQuit.onQuit = [] { QCoreApplication::quit(); };
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&quitting] { quitting = true; });
    // The key press waits in a zero timer until exec is running, since a quit requested before the
    // loop starts would have no effect on it.
    QTimer::singleShot(0, field, [this] { QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier); });
    // If the shortcut does nothing, the loop ends after three seconds with code 1, so the test
    // fails instead of hanging.
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quitting);
    // The shortcut was consumed and typed no letter into the field.
    EXPECT_EQ(field->text(), "");
}

} // namespace
