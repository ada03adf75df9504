#include "panel/widgets/HoverButton.h"

HoverButton::HoverButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (onHoverChanged)
        onHoverChanged(true);
}

void HoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (onHoverChanged)
        onHoverChanged(false);
}
