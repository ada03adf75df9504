#include "platform/TextRecognizer.h"

namespace platform {

QRectF TextRecognizer::normalizedBox(const QRect& pixelBox, const QSize& imageSize)
{
    if (imageSize.isEmpty())
        return QRectF();
    const double width = imageSize.width();
    const double height = imageSize.height();
    // QRect's right and bottom are the last pixel inside; the box ends one pixel further.
    const double bottomEdge = pixelBox.y() + pixelBox.height();
    return QRectF(pixelBox.x() / width, 1.0 - bottomEdge / height, pixelBox.width() / width,
                  pixelBox.height() / height);
}

} // namespace platform
