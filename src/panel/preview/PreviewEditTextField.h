#pragma once

#include <QLineEdit>
#include <functional>

// The inline editor of a preview row. Return and Tab commit, Escape restores and commits: the row decides
// through `onCommand`. Clicks place the caret, select a word (two) or everything (three), as in any line
// edit.
class PreviewEditTextField : public QLineEdit {
    Q_OBJECT

public:
    enum class Command { commit, cancel };

    explicit PreviewEditTextField(QWidget* parent = nullptr);

    std::function<void(Command)> onCommand;
    // The keyboard went to another widget of the window (not merely away from the window).
    std::function<void()> onEndEditing;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
