/*
 * Converts boxes between image pixels with y down and normalised coordinates with y up, flipping
 * the vertical axis each way.
 */
#include "platform/TextRecognizer.h"

namespace platform {

QRectF TextRecognizer::normalizedBox(const QRect& pixelBox, const QSize& imageSize)
{
    // An empty image would mean dividing by zero.
    if (imageSize.isEmpty())
        return QRectF();
    const double width = imageSize.width();
    const double height = imageSize.height();
    // QRect's right and bottom are the last pixel inside; the box ends one pixel further.
    const double bottomEdge = pixelBox.y() + pixelBox.height();
    // In a 200x100 image, the pixel box at (20, 10) sized 40x30 becomes x 0.1, y 1 - 40/100 = 0.6,
    // width 0.2, height 0.3.
    return QRectF(pixelBox.x() / width, 1.0 - bottomEdge / height, pixelBox.width() / width,
                  pixelBox.height() / height);
}

QRect TextRecognizer::pixelBox(const QRectF& normalizedBox, const QSize& imageSize)
{
    const double width = imageSize.width();
    const double height = imageSize.height();
    const int left = qRound(normalizedBox.x() * width);
    const int top = qRound(height - (normalizedBox.y() + normalizedBox.height()) * height);
    const QSize size(qRound(normalizedBox.width() * width), qRound(normalizedBox.height() * height));
    return QRect(QPoint(left, top), size);
}

} // namespace platform
