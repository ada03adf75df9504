#pragma once

#include <QColor>
#include <QFont>

class QAbstractButton;

// The pill look of the panels' buttons: no border, white text in the system font of the given size and
// weight, rounded corners of 6 on a faint white fill.
void stylePillButton(QAbstractButton* button, double fontSize, QFont::Weight weight);
// The same kind of flat look with its own corners, text colour and fill (the panel's footer and row
// buttons, the round Fill button).
void styleFlatButton(QAbstractButton* button, double fontSize, QFont::Weight weight, double cornerRadius,
                     const QColor& textColor, const QColor& background);
