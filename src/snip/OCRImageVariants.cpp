/*
 * Turns one image into labelled copies for text recognition: as given, doubled in size, grey with
 * more contrast, and doubled, grey and sharpened. makeOCRImageVariants chains the other methods,
 * each of which converts its input to the pixel format it works in and returns a new image, so no
 * step alters the image before it. A null image marks a failed step, and the copies that depend on
 * it are left out. The sharpened copy is normally computed on a second thread that reads the
 * upscaled image while the calling thread delivers the others.
 */
#include "snip/OCRImageVariants.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// The bytes lie in memory as R, G, B, A whatever the byte order of the machine, so loops can index
// channels 0 to 3. Resampling needs premultiplied colour: averaging straight colour would bleed
// the hidden colour of transparent pixels into their neighbours.
constexpr QImage::Format materializedFormat = QImage::Format_RGBA8888_Premultiplied;
constexpr int lanczosLobes = 3;
// Rec. 709 luma weights.
constexpr double lumaRed = 0.2125;
constexpr double lumaGreen = 0.7154;
constexpr double lumaBlue = 0.0721;

double lanczos(double t)
{
    t = std::abs(t);
    // The formula below is 0/0 at zero, where its limit is 1.
    if (t < 1e-9)
        return 1;
    if (t >= lanczosLobes)
        return 0;
    const double pt = std::numbers::pi * t;
    return lanczosLobes * std::sin(pt) * std::sin(pt / lanczosLobes) / (pt * pt);
}

// The source pixels and their weights that make one output pixel along one axis.
struct Taps {
    // May be negative, and first plus the number of weights may pass the far edge; whoever reads
    // the pixels clamps the index.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> resamplingTaps(int outputLength, double scale)
{
    // Shrinking widens the kernel so that every source pixel still counts.
    const double stretch = std::min(1.0, scale);
    const double support = lanczosLobes / stretch;
    std::vector<Taps> taps(static_cast<size_t>(outputLength));
    for (int out = 0; out < outputLength; ++out) {
        // Pixel centres sit at half positions. For scale 2 and output 0 the centre is 0.5 / 2 -
        // 0.5 = -0.25; with a support of 3 the taps run from floor(-3.25) + 1 = -3 to floor(2.75)
        // = 2, six in all.
        const double centre = (out + 0.5) / scale - 0.5;
        const int first = int(std::floor(centre - support)) + 1;
        const int last = int(std::floor(centre + support));
        Taps& tap = taps[size_t(out)];
        tap.first = first;
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            const double weight = lanczos((centre - i) * stretch);
            tap.weights.push_back(float(weight));
            sum += weight;
        }
        // Sampled weights do not add up to exactly 1; dividing by their sum keeps a flat area at
        // its own value.
        for (float& weight : tap.weights)
            weight = float(weight / sum);
    }
    return taps;
}

uchar toByte(double value)
{
    // The clamp matters: the kernel has negative lobes and contrast stretches the range, so values
    // below 0 or above 255 do occur and would wrap around in a uchar.
    return uchar(std::clamp(std::lround(value), 0L, 255L));
}

double luma(const uchar* pixel)
{
    return lumaRed * pixel[0] + lumaGreen * pixel[1] + lumaBlue * pixel[2];
}

} // namespace

std::variant<QImage, SnipCaptureError> OCRImageVariants::materializedImageCopy(const QImage& image)
{
    if (image.width() < 1 || image.height() < 1)
        return SnipCaptureError(SnipCaptureError::Kind::emptyCapture);
    QImage copy = image;
    // An image without a valid colour space is taken as it is; its numbers are not changed.
    if (copy.colorSpace().isValid() && copy.colorSpace() != QColorSpace(QColorSpace::SRgb))
        copy.convertToColorSpace(QColorSpace::SRgb);
    copy = copy.convertToFormat(materializedFormat);
    // Conversion yields a null image when memory runs out, which is reported as an error rather
    // than passed on.
    if (copy.isNull() || copy.size() != image.size())
        return SnipCaptureError(SnipCaptureError::Kind::imageMaterializationFailed);
    // Detach, so the copy never shares pixels with the caller's image.
    copy.bits();
    return copy;
}

QImage OCRImageVariants::lanczosScale(const QImage& image, double scale)
{
    const QImage source = image.convertToFormat(materializedFormat);
    const int width = source.width();
    const int height = source.height();
    // At least one pixel remains however small the scale: 3 pixels at 0.1 round to 0 and become 1.
    const int outWidth = std::max(1, int(std::lround(width * scale)));
    const int outHeight = std::max(1, int(std::lround(height * scale)));
    if (source.isNull() || scale <= 0)
        return QImage();

    // Rows first into a float buffer, then columns into the output.
    const std::vector<Taps> across = resamplingTaps(outWidth, scale);
    // Floats keep the overshoot of the first pass, negative values included; rounding to bytes
    // here would clip it before the columns are weighed.
    std::vector<float> rows(size_t(outWidth) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const uchar* line = source.constScanLine(y);
        float* out = &rows[size_t(y) * size_t(outWidth) * 4];
        for (int x = 0; x < outWidth; ++x) {
            const Taps& tap = across[size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                // Taps beyond the edge repeat the edge pixel. The taps -3 to 2 from a row at least
                // three pixels wide read columns 0, 0, 0, 0, 1, 2.
                const uchar* pixel = line + std::clamp(tap.first + int(k), 0, width - 1) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap.weights[k] * pixel[c];
            }
            std::copy(sum, sum + 4, out + size_t(x) * 4);
        }
    }

    const std::vector<Taps> down = resamplingTaps(outHeight, scale);
    QImage output(outWidth, outHeight, materializedFormat);
    if (output.isNull())
        return QImage();
    for (int y = 0; y < outHeight; ++y) {
        const Taps& tap = down[size_t(y)];
        uchar* line = output.scanLine(y);
        for (int x = 0; x < outWidth; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const int row = std::clamp(tap.first + int(k), 0, height - 1);
                const float* pixel = &rows[(size_t(row) * size_t(outWidth) + size_t(x)) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap.weights[k] * pixel[c];
            }
            // Premultiplied colour never exceeds its alpha.
            const uchar alpha = toByte(sum[3]);
            for (int c = 0; c < 3; ++c)
                line[x * 4 + c] = std::min(toByte(sum[c]), alpha);
            line[x * 4 + 3] = alpha;
        }
    }
    return output;
}

// Works on each channel as a 0 to 1 value and clamps only at the end. With saturation 0, contrast
// 1.35 and brightness 0.02, a grey of 153 (0.6) becomes 0.62, then 0.12 * 1.35 + 0.5 = 0.662,
// stored as 169.
QImage OCRImageVariants::colorControls(const QImage& image, double saturation, double contrast, double brightness)
{
    // Straight alpha here, since premultiplied colour would make half-transparent pixels count as
    // darker than they are. Alpha itself is left alone.
    QImage output = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < output.height(); ++y) {
        uchar* pixel = output.scanLine(y);
        for (int x = 0; x < output.width(); ++x, pixel += 4) {
            const double grey = luma(pixel) / 255.0;
            for (int c = 0; c < 3; ++c) {
                double value = grey + (pixel[c] / 255.0 - grey) * saturation;
                value += brightness;
                value = (value - 0.5) * contrast + 0.5;
                pixel[c] = toByte(value * 255.0);
            }
        }
    }
    return output.convertToFormat(materializedFormat);
}

QImage OCRImageVariants::sharpenLuminance(const QImage& image, double sharpness)
{
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = source.width();
    const int height = source.height();
    // The luminance of the whole image is taken before anything is written, so a sharpened pixel
    // never feeds into the blur of the next one.
    std::vector<double> lumas(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = source.constScanLine(y);
        for (int x = 0; x < width; ++x)
            lumas[size_t(y) * size_t(width) + size_t(x)] = luma(line + x * 4);
    }
    const auto at = [&](int x, int y) {
        return lumas[size_t(std::clamp(y, 0, height - 1)) * size_t(width) + size_t(std::clamp(x, 0, width - 1))];
    };

    QImage output = source.copy();
    for (int y = 0; y < height; ++y) {
        uchar* line = output.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // A 3 x 3 Gaussian blur of the luminance around the pixel.
            const double blur = (4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1))
                                 + at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1))
                / 16;
            // A luma of 200 among neighbours of 100 has a blur of (800 + 800 + 400) / 16 = 125; at
            // sharpness 0.45 the delta is 33.75 and a grey pixel goes to 234. Adding one delta to
            // all three channels keeps their differences, short of clamping.
            const double delta = sharpness * (at(x, y) - blur);
            for (int c = 0; c < 3; ++c)
                line[x * 4 + c] = toByte(line[x * 4 + c] + delta);
        }
    }
    return output.convertToFormat(materializedFormat);
}

QList<OCRImageVariant> OCRImageVariants::makeOCRImageVariants(const QImage& image, const Made& made)
{
    const auto bitmap = [](const QImage& copy) -> std::optional<QImage> {
        if (copy.isNull())
            return std::nullopt;
        std::variant<QImage, SnipCaptureError> materialized = materializedImageCopy(copy);
        if (QImage* result = std::get_if<QImage>(&materialized))
            return std::move(*result);
        return std::nullopt;
    };
    // The index is the place in the returned list, apart from the order in which copies become
    // ready.
    std::optional<OCRImageVariant> copies[4];
    const auto add = [&](int index, const QString& label, const std::optional<QImage>& copy) {
        if (!copy)
            return;
        copies[index] = OCRImageVariant{label, *copy};
        if (made)
            made(*copies[index]);
    };
    // Handed over quickest first: the grey copy takes a pass over the pixels, the upscaled one many; the
    // sharpened copy starts from the upscaled one, on a thread of its own.
    add(0, QStringLiteral("original"), image);
    add(2, QStringLiteral("grayscale-contrast"), bitmap(colorControls(image, 0.0, 1.35, 0.02)));
    const QImage upscaled = lanczosScale(image, 2.0);
    const auto sharpen = [&upscaled, &bitmap] {
        return upscaled.isNull() ? std::nullopt
                                 : bitmap(sharpenLuminance(colorControls(upscaled, 0.0, 1.45, 0.03), 0.45));
    };
    // Where no thread can start (the process at its limit), it is made here, after the upscaled copy.
    std::future<std::optional<QImage>> sharpened;
    try {
        // The future is declared after the upscaled image and the lambdas, so it is destroyed
        // first, and its destructor waits for the thread. The references the thread holds
        // therefore stay valid even if `made` throws.
        sharpened = std::async(std::launch::async, sharpen);
    } catch (const std::system_error&) {
        // A deferred task runs inside get() below, on the calling thread.
        sharpened = std::async(std::launch::deferred, sharpen);
    }
    add(1, QStringLiteral("upscaled-2x"), bitmap(upscaled));
    add(3, QStringLiteral("upscaled-contrast-sharpen"), sharpened.get());

    QList<OCRImageVariant> variants;
    for (const std::optional<OCRImageVariant>& copy : copies) {
        if (copy)
            variants.append(*copy);
    }
    return variants;
}
