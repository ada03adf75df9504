/*
 * Counts an input method as composing exactly while its latest event carried a non-empty preedit
 * string.
 */
#include "panel/window/PanelSearchField.h"

#include <QInputMethodEvent>

PanelSearchField::PanelSearchField(QWidget* parent)
    : QLineEdit(parent)
{
}

void PanelSearchField::inputMethodEvent(QInputMethodEvent* event)
{
    // Updated first, so slots run by the base handler's signals already see the new state.
    isComposing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}
