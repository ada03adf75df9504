#include "snip/OCRInkCoverage.h"

#include "platform/InkPixels.h"

#include <vector>

float OCRInkCoverage::uncoveredInkShare(const QImage& image, const QList<QRect>& lineBoxes)
{
    const platform::InkPixels ink(image);
    if (!ink.isValid())
        return 0;
    const QRect bounds(0, 0, ink.width(), ink.height());
    std::vector<bool> covered(size_t(ink.width()) * size_t(ink.height()));
    for (const QRect& box : lineBoxes) {
        const QRect grown = box.adjusted(-margin, -margin, margin, margin) & bounds;
        for (int y = grown.top(); y <= grown.bottom(); ++y) {
            const auto row = covered.begin() + std::ptrdiff_t(y) * ink.width();
            std::fill(row + grown.left(), row + grown.right() + 1, true);
        }
    }
    qint64 inkCount = 0;
    qint64 uncovered = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (!ink.isInk(x, y))
                continue;
            ++inkCount;
            if (!covered[size_t(y) * size_t(ink.width()) + size_t(x)])
                ++uncovered;
        }
    }
    return inkCount > 0 ? float(double(uncovered) / double(inkCount)) : 0.0f;
}
