#pragma once

#include "snippets/Snippet.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The small window in which the user adds a snippet or edits or deletes one. It only collects and checks
// the input; whoever opens it decides what a save or a delete does, through onSave and onDelete.
class SnippetWindowController : public QObject {
    Q_OBJECT

public:
    SnippetWindowController();
    ~SnippetWindowController() override;

    std::function<void(const QString& trigger, const QString& text)> onSave;
    std::function<void()> onDelete;

    void saveClicked();
    // Asks for confirmation in a window-modal alert; onDelete runs only when the user answers "Delete".
    void deleteClicked();
    void cancelClicked();
    // Fills the window for editing `snippet`, or for adding one (with the prefilled text) when there is none.
    void showSnippet(const std::optional<Snippet>& snippet, const std::optional<QString>& prefilledText);
    // Hides the window; the controller and its window stay for the next showing.
    void close();

    QWidget* window() const { return window_.get(); }

    // The window's controls, in the order they were made.
    QLineEdit* triggerField = nullptr;
    QPlainTextEdit* textView = nullptr;
    QLabel* hintLabel = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // The open delete confirmation, while it is shown.
    QPointer<QMessageBox> deleteAlert;

protected:
    // Return in the text: Ctrl+Return (without Alt) saves, any other Return inserts a line break.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void layoutContent();

    std::unique_ptr<QWidget> window_;
    QLabel* triggerLabel_ = nullptr;
    QLabel* textLabel_ = nullptr;
};
