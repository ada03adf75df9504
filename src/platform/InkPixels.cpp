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
    const int background = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    low_ = background - tolerance;
    high_ = background + tolerance;
}

bool InkPixels::rowIsBlank(int y) const
{
    if (grey_.isNull())
        return true;
    const uchar* row = grey_.constScanLine(y);
    return std::none_of(row, row + grey_.width(), [this](uchar value) { return isInk(value); });
}

} // namespace platform
