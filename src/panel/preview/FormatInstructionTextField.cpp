/*
 * Styles a line edit for format instructions and handles the keyboard by hand on a press. The
 * press first makes sure that the field's window holds the keyboard, and only then focuses the
 * field and lets the line edit place the caret.
 */
#include "panel/preview/FormatInstructionTextField.h"

#include "panel/widgets/PanelText.h"
#include "platform/PanelFocus.h"

namespace {

// The text's padding: 9 at the sides, 6 above and below.
constexpr QMargins textInsets(9, 6, 9, 6);

} // namespace

FormatInstructionTextField::FormatInstructionTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFont(PanelText::systemFont(11, QFont::Medium));
    setFrame(false);
    setPlaceholderText(QString());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextMargins(textInsets);
    setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255, 255, 255, 26);"
                                 " border: 1px solid rgba(255, 255, 255, 36); border-radius: 8px; }"));
    setFixedHeight(fieldHeight);
}

void FormatInstructionTextField::mousePressEvent(QMouseEvent* event)
{
    QWidget* panel = window();
    platform::PanelFocus& focus = platform::panelFocus();
    // A panel that already holds the keyboard is left alone, so later clicks only move the caret.
    if (panel && !focus.holds(quint32(panel->winId()))) {
        focus.take(quint32(panel->winId()));
        panel->activateWindow();
    }
    setFocus(Qt::MouseFocusReason);
    QLineEdit::mousePressEvent(event);
}
