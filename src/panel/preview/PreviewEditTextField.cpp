#include "panel/preview/PreviewEditTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>

PreviewEditTextField::PreviewEditTextField(QWidget* parent)
    : QLineEdit(parent)
{
}

bool PreviewEditTextField::event(QEvent* event)
{
    // Tab would move the focus; here it commits, as Return does.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && onCommand) {
            onCommand(Command::commit);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void PreviewEditTextField::keyPressEvent(QKeyEvent* event)
{
    if (onCommand) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            onCommand(Command::commit);
            return;
        case Qt::Key_Escape:
            onCommand(Command::cancel);
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PreviewEditTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The panel losing the keyboard keeps the edit open, as it stays open behind another window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (onEndEditing)
        onEndEditing();
}
