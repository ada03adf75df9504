/*
 * Takes the peak of an image's grey histogram as its background and classes pixels by a band of
 * greys around it, computed once in the constructor.
 */
#include "platform/InkPixels.h"

#include <algorithm>
#include <array>

namespace platform {

InkPixels::InkPixels(const QImage& image)
    : grey_(image.convertToFormat(QImage::Format_Grayscale8))
{
    if (grey_.isNull()) {
        low_ = 256;
        high_ = -1;
        return;
    }
    std::array<int, 256> counts{};
    for (int y = 0; y < grey_.height(); ++y) {
        const uchar* row = grey_.constScanLine(y);
        for (int x = 0; x < grey_.width(); ++x)
            ++counts[row[x]];
    }
    // On a tie the first maximum wins, so the darkest of equally common greys becomes the
    // background.
    background_ = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    // The bounds are ints and may leave 0 to 255: background 250 gives 218 to 282, so only darker
    // pixels can be ink.
    low_ = background_ - tolerance;
    high_ = background_ + tolerance;
}

int InkPixels::rowInkRuns(int y) const
{
    if (grey_.isNull())
        return 0;
    const uchar* row = grey_.constScanLine(y);
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < grey_.width(); ++x) {
        const bool ink = isInk(row[x]);
        // A run counts at its first pixel: ink, ink, ground, ink makes 2.
        runs += ink && !inRun ? 1 : 0;
        inRun = ink;
    }
    return runs;
}

} // namespace platform
