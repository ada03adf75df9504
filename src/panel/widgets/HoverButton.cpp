/*
 * Turns the enter and leave events into one signal, sent after the base class has handled the
 * event.
 */
#include "panel/widgets/HoverButton.h"

HoverButton::HoverButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void HoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}
