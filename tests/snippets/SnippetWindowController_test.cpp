/*
 * Drives the snippet editor window through its real widgets and checks what it hands to its owner.
 * showSnippet fills the window for editing or adding; saving trims both fields, passes them to
 * onSave and closes, while blank input beeps and leaves the window open. Deleting goes through an
 * alert first, and onDelete runs on its Delete answer. The fixture records both callbacks, so each
 * test can also show that nothing was called.
 */
#include "snippets/SnippetWindowController.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An editor whose callbacks record what they were given.
class SnippetEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callbacks capture the fixture, whose list and counter outlive the close in TearDown.
        editor.onSave = [this](const QString& trigger, const QString& text) { saved.append({trigger, text}); };
        editor.onDelete = [this] { ++deletes; };
    }
    void TearDown() override { editor.close(); }

    void showAdding(const QString& trigger, const QString& text)
    {
        // Neither a snippet nor a prefilled text means adding with empty fields, so nothing from
        // an earlier round remains.
        editor.showSnippet(std::nullopt, std::nullopt);
        editor.triggerField->setText(trigger);
        editor.textView->setPlainText(text);
    }
    bool isOpen() const { return editor.window()->isVisible(); }
    // Shows the editor and waits until it has the keyboard, so keys reach its shortcuts.
    void activate()
    {
        // Activation arrives through the event loop, so asking for it is not enough and the helper
        // waits until the window has it.
        QApplication::setActiveWindow(editor.window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window()));
    }
    // Clicks the button with the given label and returns the alert, or null when none is open.
    // Callers should just compare the result with null, since answering may end the alert's life.
    QMessageBox* answerDeleteAlert(const QString& answer)
    {
        QMessageBox* alert = editor.deleteAlert;
        if (!alert)
            return nullptr;
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer)
                button->click();
        return alert;
    }

    testsupport::FakeEnvironment fakes;
    SnippetWindowController editor;
    QList<Snippet> saved;
    int deletes = 0;
};

TEST_F(SnippetEditorTest, ShowingFillsTheWindowForEditingOrAdding)
{
    // When a snippet is given, its own text wins and the prefilled text is not used.
    editor.showSnippet(Snippet{"sig", "Best,\nMe"}, QStringLiteral("ignored"));
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(editor.window()->windowTitle(), "Edit Snippet");
    EXPECT_EQ(editor.triggerField->text(), "sig");
    EXPECT_EQ(editor.textView->toPlainText(), "Best,\nMe");
    EXPECT_FALSE(editor.deleteButton->isHidden());
    EXPECT_EQ(editor.window()->size(), QSize(350, 260));
    EXPECT_EQ(editor.triggerField->placeholderText(), "keyword");
    EXPECT_EQ(editor.hintLabel->text(), "Press Ctrl+Enter to save");

    // Adding after an edit starts from an empty trigger, with the prefilled text or nothing.
    editor.showSnippet(std::nullopt, QStringLiteral("from the queue"));
    EXPECT_EQ(editor.window()->windowTitle(), "Add Snippet");
    EXPECT_EQ(editor.triggerField->text(), "");
    EXPECT_EQ(editor.textView->toPlainText(), "from the queue");
    EXPECT_TRUE(editor.deleteButton->isHidden());
    editor.showSnippet(std::nullopt, std::nullopt);
    EXPECT_EQ(editor.textView->toPlainText(), "");
}

TEST_F(SnippetEditorTest, SaveTrimsBothFieldsAndCloses)
{
    // Trimming removes the outer newlines, but the one between the two lines must stay.
    showAdding("  sig  ", "\nBest regards,\nMe\n");
    editor.saveButton->click();
    EXPECT_EQ(saved, (QList<Snippet>{{"sig", "Best regards,\nMe"}}));
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(fakes.fakes.recorder->descriptions().contains("beep"));
}

TEST_F(SnippetEditorTest, BlankInputIsRefusedAndTheWindowKeepsItsContents)
{
    // In each row at least one field is blank once trimmed, and either one is enough to refuse the
    // save.
    const std::vector<std::pair<QString, QString>> cases = {
        {"   ", "text"}, {"", "text"}, {"sig", "\n\n\n"}, {"sig", ""}, {" \t", " \n "},
    };
    for (const auto& [trigger, text] : cases) {
        showAdding(trigger, text);
        editor.saveClicked();
        EXPECT_TRUE(isOpen()) << trigger.toStdString() << "|" << text.toStdString();
        // The comparison uses the untrimmed input: three spaces typed must still be three spaces
        // after the refusal.
        EXPECT_EQ(editor.triggerField->text(), trigger);
        EXPECT_EQ(editor.textView->toPlainText(), text);
    }
    EXPECT_TRUE(saved.isEmpty());
    // The recorder collects over the whole loop, so five refused cases must leave exactly five
    // beeps and nothing else.
    EXPECT_EQ(fakes.fakes.recorder->descriptions(), QStringList(int(cases.size()), "beep"));
}

TEST_F(SnippetEditorTest, ReturnKeysInTheTextSaveOrBreakTheLine)
{
    showAdding("sig", "line");
    activate();
    editor.textView->setFocus();
    // setPlainText leaves the cursor at the start, where the line breaks would land before the
    // word.
    editor.textView->moveCursor(QTextCursor::End);

    // Return, Ctrl+Alt+Return and keypad Enter each break the line, which makes the three newlines
    // expected below. Ctrl+Alt must not count as Ctrl alone, which saves.
    QTest::keyClick(editor.textView, Qt::Key_Return);
    QTest::keyClick(editor.textView, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(editor.textView, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(editor.textView->toPlainText(), "line\n\n\n");
    EXPECT_TRUE(saved.isEmpty());

    QTest::keyClick(editor.textView, Qt::Key_Return, Qt::ControlModifier);
    // The three added newlines are trimmed off on saving.
    EXPECT_EQ(saved, (QList<Snippet>{{"sig", "line"}}));
    EXPECT_FALSE(isOpen());
}

TEST_F(SnippetEditorTest, CtrlReturnInTheTriggerFieldAndEscapeWorkThroughTheButtons)
{
    showAdding("sig", "text");
    activate();
    QTest::keyClick(editor.triggerField, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_FALSE(isOpen());

    showAdding("other", "text");
    activate();
    QTest::keyClick(editor.triggerField, Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    // The one save is left from the first half of the test.
    EXPECT_EQ(saved.size(), 1) << "Escape calls no callback";
    EXPECT_EQ(deletes, 0);
}

TEST_F(SnippetEditorTest, DeleteAsksFirstAndOnlyTheDeleteAnswerDeletes)
{
    editor.showSnippet(Snippet{"sig", "text"}, std::nullopt);
    // The click returns while the alert is still open, so the test can inspect and answer it; an
    // alert that blocked until answered would hang here.
    editor.deleteButton->click();
    QMessageBox* alert = editor.deleteAlert;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete Snippet?");
    EXPECT_EQ(alert->informativeText(), "This will permanently delete the snippet.");
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    ASSERT_EQ(alert->buttons().size(), 2);

    answerDeleteAlert("Cancel");
    EXPECT_EQ(deletes, 0);
    EXPECT_TRUE(isOpen());

    editor.deleteClicked();
    // A null result would mean that no second alert was opened after the first was cancelled.
    ASSERT_NE(answerDeleteAlert("Delete"), nullptr);
    EXPECT_EQ(deletes, 1);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(SnippetEditorTest, ClosingWhileTheAlertIsOpenDeletesNothing)
{
    editor.showSnippet(Snippet{"sig", "text"}, std::nullopt);
    editor.deleteClicked();
    ASSERT_TRUE(editor.deleteAlert);
    editor.close();
    // An object released with deleteLater goes away when its event is handled, and no event loop
    // runs here, so the test delivers those events itself; the null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor.deleteAlert);
    EXPECT_EQ(deletes, 0);
}

} // namespace
