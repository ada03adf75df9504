#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The windows' icons: the program's own drawings (resources under :/settings/icons, named like the
// symbols they stand for), drawn in one colour at a pixel size.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // The icon `name` in a square of `pixelSize`, in `color`; an empty pixmap for an unknown name.
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
    static bool exists(const QString& name);
};
