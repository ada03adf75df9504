/*
 * Derives fonts and palette colours afresh at each call, and dresses buttons with style sheets
 * built from them. Nothing is cached here, so a widget keeps the colours it was given until they
 * are set again. Translucent colours go through withOpacity(). The small and prominent looks are
 * remembered as dynamic properties on the button, which lets makeSmall() and makeProminent() be
 * called in either order.
 */
#include "settings/widgets/SettingsStyle.h"

#include "common/StyleSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

using StyleSheet::rgba;

QFont SettingsStyle::font(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // The pixel size replaces the point size of the copied application font, so the text does not
    // follow the logical DPI.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont SettingsStyle::monospacedFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor SettingsStyle::primary(qreal opacity)
{
    return withOpacity(QApplication::palette().color(QPalette::WindowText), opacity);
}

QColor SettingsStyle::secondary()
{
    return primary(0.5);
}

QColor SettingsStyle::accent()
{
    return QApplication::palette().color(QPalette::Highlight);
}

QColor SettingsStyle::named(NamedColor color, qreal opacity)
{
    QColor value;
    // Each enumerator has its case and there is no default, so a compiler can warn when a new one
    // is left out.
    switch (color) {
    case NamedColor::blue: value = QColor(0x00, 0x7A, 0xFF); break;
    case NamedColor::purple: value = QColor(0xAF, 0x52, 0xDE); break;
    case NamedColor::gray: value = QColor(0x8E, 0x8E, 0x93); break;
    case NamedColor::mint: value = QColor(0x00, 0xC7, 0xBE); break;
    case NamedColor::green: value = QColor(0x34, 0xC7, 0x59); break;
    case NamedColor::orange: value = QColor(0xFF, 0x95, 0x00); break;
    case NamedColor::red: value = QColor(0xFF, 0x3B, 0x30); break;
    }
    return withOpacity(value, opacity);
}

QColor SettingsStyle::withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has: a half-transparent colour at 0.5 ends at a quarter.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QLabel* SettingsStyle::label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
                             QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Labels show texts from the account service and the user: never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(pixelSize, weight));
    setTextColor(label, color);
    return label;
}

void SettingsStyle::setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // The role that colours the text depends on the widget: a label uses WindowText, a push button
    // ButtonText, an entry field Text.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void SettingsStyle::makeProminent(QPushButton* button)
{
    const QColor fill = accent();
    // The sheet replaces any the button had. Its padding is chosen from the "small" property at
    // this moment, and the values go in with one arg() call, so inserted text is not searched for
    // further markers.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                         " padding: %3; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:disabled { background: %4; color: rgba(255, 255, 255, 0.75); }")
                              .arg(rgba(fill), rgba(fill.darker(115)),
                                   button->property("small").toBool() ? QStringLiteral("3px 10px")
                                                                      : QStringLiteral("6px 14px"),
                                   rgba(withOpacity(fill, 0.45))));
    button->setProperty("prominent", true);
}

void SettingsStyle::makeSmall(QPushButton* button)
{
    button->setProperty("small", true);
    button->setFont(font(11));
    // The padding is fixed text in the sheet, so a button already prominent needs it built again:
    // 6px 14px becomes 3px 10px.
    if (button->property("prominent").toBool())
        makeProminent(button);
}

void SettingsStyle::makePlain(QAbstractButton* button, const QColor& color, int pixelSize)
{
    button->setFont(font(pixelSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QAbstractButton { border: none; background: transparent; color: %1; padding: 0; }"
                                         "QAbstractButton:pressed { color: %2; }")
                              .arg(rgba(color), rgba(withOpacity(color, 0.6))));
}
