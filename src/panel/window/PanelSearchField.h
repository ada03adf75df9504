#pragma once

#include <QLineEdit>

// The paste panel's search field: a line edit that knows whether an input method is composing in it,
// so that the panel leaves the composition's keys (Return, the arrows, Tab, the digits) to the input
// method.
class PanelSearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit PanelSearchField(QWidget* parent = nullptr);

    bool isComposing() const { return isComposing_; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool isComposing_ = false;
};
