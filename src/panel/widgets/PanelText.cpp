/*
 * Small helpers for the font, text colour and titles of widgets.
 */
#include "panel/widgets/PanelText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace PanelText {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    // A label draws its text with WindowText and a line edit with Text, so setting both serves
    // either.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

void setButtonTitle(QAbstractButton* button, const QString& title)
{
    QString text = title;
    // "Fill & Next" is stored as "Fill && Next", which the button shows with a single "&".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    button->setText(text);
}

} // namespace PanelText
