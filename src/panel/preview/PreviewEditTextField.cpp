#include "panel/preview/PreviewEditTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

PreviewEditTextField::PreviewEditTextField(QWidget* parent)
    : QLineEdit(parent)
{
}

int PreviewEditTextField::positionAt(const QPoint& windowPoint)
{
    const QPoint local = mapFrom(window(), windowPoint);
    const QPoint clamped(std::clamp(local.x(), 0, width() - 1), std::clamp(local.y(), 0, height() - 1));
    return cursorPositionAt(clamped);
}

bool PreviewEditTextField::handleTextClick(const QPoint& windowPoint, int clickCount)
{
    if (isHidden())
        return false;
    if (clickCount == 1)
        setCursorPosition(positionAt(windowPoint));
    else if (clickCount == 2)
        return selectWord(windowPoint);
    else
        selectAll();
    return true;
}

bool PreviewEditTextField::selectWord(const QPoint& windowPoint)
{
    if (isHidden())
        return false;
    const int position = positionAt(windowPoint);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text());
    words.setPosition(position);
    const int start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
        ? position
        : int(words.toPreviousBoundary());
    words.setPosition(position);
    const int end = int(words.toNextBoundary());
    if (start < 0 || end < 0 || end <= start) {
        setCursorPosition(position);
        return true;
    }
    setSelection(start, end - start);
    return true;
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
