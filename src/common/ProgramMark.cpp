/*
 * Paints the mark into a square image: placement() chooses a drawing grid and a centred rectangle,
 * and image() renders that grid's SVG resource there over a transparent background.
 */
#include "common/ProgramMark.h"

#include <QList>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// The grids a look is drawn on; the first wins when two fill a square alike.
QList<int> grids(ProgramMark::Look look)
{
    if (look == ProgramMark::Look::outline)
        return {16};
    return {22, 16};
}

QString drawingPath(ProgramMark::Look look, int grid)
{
    const QString name = look == ProgramMark::Look::outline ? QStringLiteral("mark-outline") : QStringLiteral("mark");
    return QStringLiteral(":/mark/%1-%2.svg").arg(name).arg(grid);
}

} // namespace

ProgramMark::Placement ProgramMark::placement(int side, Look look)
{
    Placement best{16, QRect(0, 0, side, side)};
    int covered = 0;
    for (const int grid : grids(look)) {
        // Integer division rounds down to a whole multiple. Side 48 gives 44 on grid 22 and 48 on
        // grid 16, so 16 wins with offset 0; side 24 gives 22 against 16, so 22 wins with offset
        // 1.
        const int fitted = side / grid * grid;
        if (fitted > covered) {
            covered = fitted;
            const int offset = (side - fitted) / 2;
            best = Placement{grid, QRect(offset, offset, fitted, fitted)};
        }
    }
    return best;
}

QImage ProgramMark::image(int side, Look look)
{
    if (side < 1)
        return {};
    const Placement place = placement(side, look);
    QSvgRenderer drawing(drawingPath(look, place.grid));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter, place.rect);
    return image;
}
