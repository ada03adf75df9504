#pragma once

#include <QPushButton>
#include <functional>

// A button that reports the mouse entering and leaving it.
class HoverButton : public QPushButton {
    Q_OBJECT

public:
    explicit HoverButton(const QString& title, QWidget* parent = nullptr);

    std::function<void(bool)> onHoverChanged;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
