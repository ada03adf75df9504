#pragma once

#include <QImage>

namespace platform {

// Which pixels of an image of text are ink: those whose grey lies more than `tolerance` from the
// background's, the most common grey (light, dark and muted grounds alike).
class InkPixels {
public:
    // How far a pixel's grey may lie from the background's and still be ground (compression noise, a
    // faint gradient).
    static constexpr int tolerance = 32;

    explicit InkPixels(const QImage& image);

    int width() const { return grey_.width(); }
    int height() const { return grey_.height(); }
    // False for an image that could not be read as grey: no pixel is ink.
    bool isValid() const { return !grey_.isNull(); }
    bool isInk(int x, int y) const { return isInk(grey_.constScanLine(y)[x]); }
    // Whether the background is darker than mid grey: light text on a dark ground.
    bool groundIsDark() const { return isValid() && background_ < 128; }
    // The runs of ink along the row, left to right: none on a blank row.
    int rowInkRuns(int y) const;

private:
    bool isInk(uchar grey) const { return grey < low_ || grey > high_; }

    QImage grey_;
    int background_ = 255;
    int low_ = 0;
    int high_ = 255;
};

} // namespace platform
