#pragma once

#include "snip/OCRImageVariant.h"
#include "snip/SnipCaptureError.h"

#include <QImage>
#include <QList>
#include <functional>
#include <variant>

// The images the recognition passes read: the capture redrawn into a plain bitmap, and the prepared
// copies the fallback passes try (upscaled, grey with more contrast, and both, sharpened).
class OCRImageVariants {
public:
    OCRImageVariants() = delete;

    // The image redrawn as 8-bit RGBA with premultiplied alpha in sRGB, of the same pixel size; an
    // image without pixels is an empty capture.
    static std::variant<QImage, SnipCaptureError> materializedImageCopy(const QImage& image);
    using Made = std::function<void(const OCRImageVariant&)>;

    // "original" (the image itself), "upscaled-2x", "grayscale-contrast" and "upscaled-contrast-sharpen",
    // in this order; a copy that cannot be made is left out. `made`, on the calling thread, has each one as
    // soon as it is ready, while the next are still being made: the original first, then the quickest made.
    static QList<OCRImageVariant> makeOCRImageVariants(const QImage& image, const Made& made = {});

    // Resampled by `scale` in both directions with a Lanczos (a = 3) kernel.
    static QImage lanczosScale(const QImage& image, double scale);
    // Saturation (0 grey, 1 unchanged), then brightness (added), then contrast (around mid grey).
    static QImage colorControls(const QImage& image, double saturation, double contrast, double brightness);
    // Sharpens the luminance: each pixel moves away from the blur of its neighbourhood by `sharpness`.
    static QImage sharpenLuminance(const QImage& image, double sharpness);
};
