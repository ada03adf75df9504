#pragma once

// Text drawn on an image for the recognition tests: DejaVu Sans at a pixel size, each text from its
// baseline origin.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <utility>

namespace drawntext {

using Placed = std::pair<QPoint, QString>;

// Draws the texts in `ink` and gives each one's ink box, as tight as the font knows it.
inline QList<QRect> draw(QImage& image, int pixelSize, const QColor& ink, const QList<Placed>& texts)
{
    QPainter painter(&image);
    painter.setPen(ink);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    QList<QRect> boxes;
    for (const auto& [origin, text] : texts) {
        painter.drawText(origin, text);
        boxes.append(metrics.tightBoundingRect(text).translated(origin));
    }
    return boxes;
}

// An image of the size and format filled with `background`.
inline QImage ground(const QSize& size, const QColor& background,
                     QImage::Format format = QImage::Format_RGBA8888_Premultiplied)
{
    QImage image(size, format);
    image.fill(background);
    return image;
}

} // namespace drawntext
