#pragma once

#include <QColor>
#include <QFont>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

// The look shared by the settings and sign-in windows: the system font at fixed pixel sizes, the
// palette's text colours and the desktop-neutral named colours, and the three button looks.
class SettingsStyle {
public:
    SettingsStyle() = delete;

    enum class NamedColor { blue, purple, gray, mint, green, orange, red };

    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont monospacedFont(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The palette's text colour, optionally at an opacity.
    static QColor primary(qreal opacity = 1.0);
    // Text of lesser weight: the primary colour at half strength.
    static QColor secondary();
    static QColor accent();
    static QColor named(NamedColor color, qreal opacity = 1.0);
    static QColor withOpacity(QColor color, qreal opacity);

    // A label in the given font and colour, showing its text as plain text.
    static QLabel* label(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                         const QColor& color = primary(), QWidget* parent = nullptr);
    static void setTextColor(QWidget* widget, const QColor& color);

    // Accent-filled button with white text.
    static void makeProminent(QPushButton* button);
    // Smaller text and padding.
    static void makeSmall(QPushButton* button);
    // Text only, no frame, in the given colour and size.
    static void makePlain(QAbstractButton* button, const QColor& color, int pixelSize);
};
