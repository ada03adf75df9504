#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace platform {

// How one recognition reads an image.
struct TextRecognitionOptions {
    // Language tags in order of preference ("en-US", "ja-JP", "zh-Hans", "zh-Hant"); languages the engine
    // lacks are left out.
    QStringList languages;
    // Whether a dictionary may correct what was read.
    bool usesLanguageCorrection = false;
    bool automaticallyDetectsLanguage = false;
    // Lines lower than this share of the image height are dropped; none keeps every line.
    std::optional<float> minimumTextHeight;
    // Words the engine should know besides its dictionary.
    QStringList customWords;

    bool operator==(const TextRecognitionOptions&) const = default;
};

// One reading of a text line, with the engine's confidence from 0 to 1.
struct TextCandidate {
    QString text;
    float confidence = 0;

    bool operator==(const TextCandidate&) const = default;
};

// One recognised text line: its readings, best first, and where it was found in normalised image
// coordinates (x from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top).
struct TextObservation {
    QList<TextCandidate> candidates;
    QRectF boundingBox;

    bool operator==(const TextObservation&) const = default;
};

// The text recognition engine. Its calls block and run off the main thread; several threads may call at
// once. `shouldStop` is asked now and then during a recognition, which ends early once it answers true.
class TextRecognizer {
public:
    using ShouldStop = std::function<bool()>;

    virtual ~TextRecognizer() = default;
    // The lines of the image; none when the recognition failed or was stopped.
    virtual std::optional<QList<TextObservation>> recognizeText(const QImage& image,
                                                                const TextRecognitionOptions& options,
                                                                const ShouldStop& shouldStop) = 0;
    // Whether the engine can also read a whole image as one transcript.
    virtual bool supportsTranscripts() = 0;
    // The image's text as one transcript; none when it cannot be read.
    virtual std::optional<QString> transcript(const QImage& image, const ShouldStop& shouldStop) = 0;
    // Gets ready, off the calling thread, whatever reading with these options needs (an engine that is slow
    // to load), so that the first recognition does not wait for it. Returns at once.
    virtual void prepare(const QList<TextRecognitionOptions>& options) { (void)options; }
    // The threads recognitions run on side by side, owned by the recognizer and as many as its readings
    // may run at once; none when each should run on its caller's thread, one after the other.
    virtual QThreadPool* readers() { return nullptr; }

    // A box in an image's pixels (top-left origin, y down) as the normalised y-up box observations carry.
    static QRectF normalizedBox(const QRect& pixelBox, const QSize& imageSize);
    // The other way: a normalised box in the image's pixels, to the nearest pixel.
    static QRect pixelBox(const QRectF& normalizedBox, const QSize& imageSize);
};

// The installed platform's recognizer, shared: a recognition runs on a worker thread and keeps its
// engine alive until it ends.
std::shared_ptr<TextRecognizer> textRecognizer();

} // namespace platform
