#pragma once

#include <QImage>
#include <QString>

// One prepared copy of a snip's image ("original", "upscaled-2x", ...), in the form the loaded capture
// has: 8-bit RGBA with premultiplied alpha.
struct OCRImageVariant {
    QString label;
    QImage image;

    bool operator==(const OCRImageVariant&) const = default;
};
