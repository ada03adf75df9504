/*
 * Turns the reason for a failed capture into a fixed English sentence, or an empty string outside
 * the three kinds.
 */
#include "snip/SnipCaptureError.h"

QString SnipCaptureError::description() const
{
    switch (kind_) {
    case Kind::cancelled:
        return QStringLiteral("Capture cancelled");
    case Kind::emptyCapture:
        return QStringLiteral("Capture did not produce an image");
    case Kind::imageMaterializationFailed:
        return QStringLiteral("Capture image could not be prepared for OCR");
    }
    return QString();
}
