#pragma once

#include "platform/InkPixels.h"

#include <QList>
#include <QRect>

namespace platform::tesseract {

// Cuts an image of text into horizontal bands that can be read side by side: only across rows with no ink
// (InkPixels), so that each band holds whole lines, at the blank rows nearest to equal heights. A band is at
// least three typical ink runs (lines) high and at least minimumHeight; an image without blank rows, or too
// low to cut, is one band, and so is one where some three lines stand in columns (a gap two lines wide
// between their ink), whose reading order only a reading of the whole image finds.
class ImageBands {
public:
    ImageBands() = delete;

    static constexpr int minimumHeight = 32;

    struct Band {
        QRect rect;
        // The runs of ink along the band's rows: a reading of the band takes about as long as they are many,
        // at any scale (a copy at twice the size has as many runs in twice the rows, and takes about twice
        // as long).
        qint64 inkRuns = 0;

        bool operator==(const Band&) const = default;
    };

    // At most `count` bands of the full width, top to bottom, together every row of the image `ink` was
    // measured on.
    static QList<Band> split(const InkPixels& ink, int count);
};

} // namespace platform::tesseract
