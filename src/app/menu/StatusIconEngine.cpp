/*
 * Serves the program's mark to Qt as an icon by asking ProgramMark for an image at each size
 * requested. The icon's mode and state are ignored, so it looks the same in all of them. The
 * engine has no fields, which is why a clone is simply a new engine.
 */
#include "app/menu/StatusIconEngine.h"

#include "common/ProgramMark.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

QIcon StatusIconEngine::icon()
{
    // The QIcon takes ownership of the engine.
    return QIcon(new StatusIconEngine());
}

// The mark is square: the largest square in the rectangle, centred.
void StatusIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    const int side = qMin(rect.width(), rect.height());
    // Side 22 at a density of 1.5 asks for a 33-pixel image.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image = ProgramMark::image(qRound(side * ratio));
    if (image.isNull())
        return;
    // Makes the 33-pixel image cover 22 units again; without it the mark would be drawn too large.
    image.setDevicePixelRatio(ratio);
    // Whole pixels only: a half-pixel offset would blur every edge.
    const QPoint corner(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->drawImage(corner, image);
}

QSize StatusIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // A request for 30 x 22 is answered with 22 x 22.
    const int side = qMin(size.width(), size.height());
    return QSize(side, side);
}

QPixmap StatusIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    return QPixmap::fromImage(ProgramMark::image(qMin(size.width(), size.height())));
}

QList<QSize> StatusIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
}

QString StatusIconEngine::key() const
{
    return QStringLiteral("StatusIconEngine");
}

QIconEngine* StatusIconEngine::clone() const
{
    return new StatusIconEngine();
}
