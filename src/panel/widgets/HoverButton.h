#pragma once

#include <QPushButton>

// A button that reports the mouse entering and leaving it.
class HoverButton : public QPushButton {
    Q_OBJECT

public:
    explicit HoverButton(const QString& title, QWidget* parent = nullptr);

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
