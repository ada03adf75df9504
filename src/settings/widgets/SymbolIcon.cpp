/*
 * Renders a named SVG resource into a transparent pixmap at device resolution, then recolours it
 * through its alpha.
 */
#include "settings/widgets/SymbolIcon.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/settings/icons/") + name + QStringLiteral(".svg");
}

} // namespace

bool SymbolIcon::exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap SymbolIcon::pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    // In device pixels: 16 at a ratio of 1.5 gives a pixmap 24 wide.
    const int side = qRound(pixelSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The drawings are black; keep their shape and take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // Set last, because a ratio on the pixmap would scale the painter's coordinates and draw the
    // icon too large.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
