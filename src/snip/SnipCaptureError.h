#pragma once

#include <QString>

// Why the capture stage of a snip gave no image.
class SnipCaptureError {
public:
    enum class Kind { cancelled, emptyCapture, imageMaterializationFailed };

    explicit SnipCaptureError(Kind kind)
        : kind_(kind)
    {
    }

    Kind kind() const { return kind_; }
    // "Capture cancelled", "Capture did not produce an image", "Capture image could not be prepared for OCR".
    QString description() const;

    bool operator==(const SnipCaptureError&) const = default;

private:
    Kind kind_;
};
