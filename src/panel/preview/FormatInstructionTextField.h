#pragma once

#include <QLineEdit>

// A format instruction's field: padded text at the top left, and a first click that gives the keyboard
// to its panel, so the floating panel takes typing without becoming the active application.
class FormatInstructionTextField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int fieldHeight = 52;

    explicit FormatInstructionTextField(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
