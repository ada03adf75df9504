#pragma once

#include <QColor>
#include <QFont>

class QAbstractButton;
class QWidget;

// The text look of the paste panel and the Smart Fill panels.
namespace PanelText {

// The application's font at a size in pixels (the panels' point sizes) and a weight.
QFont systemFont(int pixelSize, QFont::Weight weight);
// Colours a label's or a field's text.
void setTextColour(QWidget* widget, const QColor& colour);
// Gives a button its title exactly as written: a lone "&" in a button's text marks a mnemonic (the "&"
// disappears, the next character is underlined and Alt with it presses the button).
void setButtonTitle(QAbstractButton* button, const QString& title);

} // namespace PanelText
