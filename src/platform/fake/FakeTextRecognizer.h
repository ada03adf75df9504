#pragma once

#include "platform/TextRecognizer.h"

#include <QList>
#include <atomic>
#include <functional>
#include <mutex>

namespace platform::fake {

// A recogniser whose readings a test decides. Safe to call from worker threads; the test sets it up
// before the program calls it.
class FakeTextRecognizer final : public TextRecognizer {
public:
    using Reader = std::function<std::optional<QList<TextObservation>>(const QImage&, const TextRecognitionOptions&)>;
    using TranscriptReader = std::function<std::optional<QString>(const QImage&)>;

    std::optional<QList<TextObservation>> recognizeText(const QImage& image, const TextRecognitionOptions& options,
                                                        const ShouldStop& shouldStop) override;
    bool supportsTranscripts() override { return transcriptReader != nullptr; }
    std::optional<QString> transcript(const QImage& image, const ShouldStop& shouldStop) override;
    QThreadPool* readers() override { return readerThreads; }
    void prepare(const QList<TextRecognitionOptions>& options) override;

    // The options of every recognition so far, in order.
    QList<TextRecognitionOptions> calls() const;
    // The images every recognition and transcript read, in order.
    QList<QImage> images() const;
    // The options of every prepare() so far, in order.
    QList<TextRecognitionOptions> prepared() const;

    // Reads each image; without one every image holds no text.
    Reader reader;
    // Reads transcripts; without one transcripts are unsupported.
    TranscriptReader transcriptReader;
    // Where recognitions side by side run; none runs them one after the other on the caller's thread.
    QThreadPool* readerThreads = nullptr;
    // While true, a recognition runs until it is asked to stop (as a long pass would), then fails.
    std::atomic<bool> runUntilStopped = false;
    // True while a recognition is running.
    std::atomic<bool> busy = false;

private:
    mutable std::mutex mutex_;
    QList<TextRecognitionOptions> calls_;
    QList<QImage> images_;
    QList<TextRecognitionOptions> prepared_;
};

} // namespace platform::fake
