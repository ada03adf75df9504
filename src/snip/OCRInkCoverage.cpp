/*
 * Measures how much ink a reading left out: it marks the pixels inside the line boxes, then walks
 * the ink and returns the fraction that falls outside the marks. Boxes too tall to be one line are
 * dropped first, so ink only they enclose counts as unread.
 */
#include "snip/OCRInkCoverage.h"

#include "platform/InkPixels.h"

#include <algorithm>
#include <vector>

namespace {

// The boxes no taller than tallestLine times the median one.
QList<QRect> singleLines(const QList<QRect>& boxes)
{
    if (boxes.isEmpty())
        return {};
    std::vector<int> heights;
    for (const QRect& box : boxes)
        heights.push_back(box.height());
    // The lower median: of two boxes, a pair read as one is the taller.
    const size_t middle = (heights.size() - 1) / 2;
    // Heights of 20, 20 and 44 give a median of 20 and a limit of 30, so the third box is dropped.
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(middle), heights.end());
    const double tallest = OCRInkCoverage::tallestLine * heights[middle];
    QList<QRect> lines;
    std::copy_if(boxes.begin(), boxes.end(), std::back_inserter(lines),
                 [tallest](const QRect& box) { return box.height() <= tallest; });
    return lines;
}

} // namespace

float OCRInkCoverage::uncoveredInkShare(const QImage& image, const QList<QRect>& lineBoxes)
{
    const platform::InkPixels ink(image);
    if (!ink.isValid())
        return 0;
    const QRect bounds(0, 0, ink.width(), ink.height());
    // A mask rather than a sum of areas, so overlapping boxes do not count ink twice.
    std::vector<bool> covered(size_t(ink.width()) * size_t(ink.height()));
    for (const QRect& box : singleLines(lineBoxes)) {
        // Clipping keeps the fill inside the mask; a box wholly outside the image becomes an empty
        // rectangle, whose loop does not run.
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
