/*
 * Styles a button through its font and a style sheet; stylePillButton is styleFlatButton with
 * fixed corners and palette colours.
 */
#include "panel/widgets/PillButton.h"

#include "common/StyleSheet.h"
#include "panel/widgets/PanelPalette.h"

#include <QAbstractButton>

using StyleSheet::rgba;

void styleFlatButton(QAbstractButton* button, double fontSize, QFont::Weight weight, double cornerRadius,
                     const QColor& textColor, const QColor& background)
{
    QFont font = button->font();
    // The fraction is cut off, so 12.5 gives 12 pixels.
    font.setPixelSize(int(fontSize));
    font.setWeight(weight);
    button->setFont(font);
    // The button never takes the keyboard focus by click or Tab, so pressing it leaves the focus
    // where it was.
    button->setFocusPolicy(Qt::NoFocus);
    QColor disabled = textColor;
    // Scales the text's own alpha: opaque white drops to 0.4, and a colour at 0.72 to about 0.29.
    disabled.setAlphaF(textColor.alphaF() * 0.4f);
    button->setStyleSheet(QStringLiteral("QAbstractButton { border: none; padding: 0; border-radius: %1px;"
                                         " background: %2; color: %3; }"
                                         " QAbstractButton:disabled { color: %4; }")
                              .arg(cornerRadius)
                              .arg(rgba(background), rgba(textColor), rgba(disabled)));
}

void stylePillButton(QAbstractButton* button, double fontSize, QFont::Weight weight)
{
    styleFlatButton(button, fontSize, weight, 6, PanelPalette::white(), PanelPalette::controlFill());
}
