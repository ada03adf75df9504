/*
 * Logs each request under mutex_, then answers from the functions a test supplied. The lock covers
 * only the lists and is dropped before a reader runs or the stop loop waits, so another thread can
 * read the lists meanwhile.
 */
#include "platform/fake/FakeTextRecognizer.h"

#include <thread>

namespace platform::fake {

std::optional<QList<TextObservation>> FakeTextRecognizer::recognizeText(const QImage& image,
                                                                        const TextRecognitionOptions& options,
                                                                        const ShouldStop& shouldStop)
{
    {
        std::lock_guard lock(mutex_);
        calls_.append(options);
        images_.append(image);
    }
    if (runUntilStopped) {
        busy = true;
        // Polls about once a millisecond; the call does not return until shouldStop() gives true.
        while (!shouldStop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        busy = false;
        return std::nullopt;
    }
    // Without a reader the result is an empty list, which is a successful reading, unlike the
    // nullopt above.
    return reader ? reader(image, options) : QList<TextObservation>();
}

// Adds to images_ but not to calls_, so the two lists can differ in length.
std::optional<QString> FakeTextRecognizer::transcript(const QImage& image, const ShouldStop&)
{
    {
        std::lock_guard lock(mutex_);
        images_.append(image);
    }
    return transcriptReader ? transcriptReader(image) : std::nullopt;
}

void FakeTextRecognizer::prepare(const QList<TextRecognitionOptions>& options)
{
    std::lock_guard lock(mutex_);
    prepared_.append(options);
}

QList<TextRecognitionOptions> FakeTextRecognizer::prepared() const
{
    std::lock_guard lock(mutex_);
    return prepared_;
}

QList<TextRecognitionOptions> FakeTextRecognizer::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

QList<QImage> FakeTextRecognizer::images() const
{
    std::lock_guard lock(mutex_);
    return images_;
}

} // namespace platform::fake
