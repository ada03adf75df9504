#pragma once

#include "platform/TextRecognizer.h"
#include "platform/tesseract/BandQueue.h"

#include <QStringList>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::tesseract {

// Text recognition with Tesseract's LSTM engine: its text lines are the observations, with the line's
// confidence / 100 as their one candidate's. Engines are made for each combination of languages, dictionary
// and custom words, one for every recognition that runs at the same time (an engine reads one image at a
// time), and kept warm for later ones while readings come; prepare() makes them ahead. At most
// maxKeptEngines wait unused, and after a quiet spell with no reading they all go, their memory given back
// to the system. Requests that differ only in what the installed engines cannot tell apart (languages that
// are not installed, the minimum height, which is applied to the lines afterwards) read an image once: the
// last readings are kept by image and engine, and a request that comes while the same reading is under way
// waits for it. Tesseract has no transcript reader of its own, so transcripts are unsupported.
//
// The threads: Tesseract would spread each reading over four OpenMP threads whose waits spin, so that
// passes side by side ran twice as many busy threads as the machine has cores and an idle desktop read ten
// times slower than a loaded one. Here every reading of a part of an image runs on its thread alone, and
// such readings run side by side in at most readerCount() places (the cores less one, for the desktop):
// never more busy threads than cores, idle or loaded, with no load figure to go stale. A reading cuts its
// image into bands of whole lines (ImageBands), as many as half the places, read in whatever places are
// free (its caller's thread among them), so that one large reading, or the last of a snip's passes, takes
// several cores instead of one. Half, because on a busy desktop a snip's threads share the cores with
// everything else: with every place to one reading a snip took 2.3 times as long beside a program busy on
// every core as on an idle machine, with half 1.6 to 1.9 times. The bands of all readings wait in one
// queue (BandQueue), those that hold the most text first. Callers run their passes on readers().
class TesseractRecognizer final : public TextRecognizer {
public:
    // Engines kept unused at most; an engine given back beyond them ends the one unused the longest. A
    // snip's bands take an engine of each of its two main combinations in every place.
    static constexpr int maxKeptEngines = 16;

    // `dataPath` is the folder of the .traineddata files; empty uses Tesseract's own default. Unused engines
    // go after `quietTime` without a reading.
    explicit TesseractRecognizer(QString dataPath = QString(),
                                 std::chrono::milliseconds quietTime = std::chrono::minutes(1));
    ~TesseractRecognizer() override;
    TesseractRecognizer(const TesseractRecognizer&) = delete;
    TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

    std::optional<QList<TextObservation>> recognizeText(const QImage& image, const TextRecognitionOptions& options,
                                                        const ShouldStop& shouldStop) override;
    bool supportsTranscripts() override { return false; }
    std::optional<QString> transcript(const QImage&, const ShouldStop&) override { return std::nullopt; }
    // Makes one engine for each combination the options need that has none yet, on a reader thread.
    void prepare(const QList<TextRecognitionOptions>& options) override;
    QThreadPool* readers() override { return &readers_; }

    // Tesseract's names of the installed languages ("eng", ...), read once.
    QStringList installedLanguages();
    // The installed Tesseract languages for language tags, in order ("en-US" gives "eng").
    QStringList engineLanguages(const QStringList& tags);
    // The engines there are now, in use or not.
    int engineCount();
    // The most readings (of a whole image or of a band) that have run at the same time so far.
    int maxReadingsAtOnce();

    // The readings that may run side by side: the cores less one, at least one.
    static int readerCount();
    // The bands a reading's image is cut into at most: half the places, at least one.
    static int bandCount();

private:
    struct Engine;
    struct BandWork;
    // What one engine reads in one image, before the minimum height is applied; under way until `done`.
    struct Reading {
        qint64 imageKey = 0;
        QString engineId;
        bool done = false;
        QList<TextObservation> observations;
    };
    // What an engine is made with; engines of the same `id` read alike.
    struct EngineKey {
        QString id;
        QStringList languages;
        bool dictionary = false;
        QStringList customWords;
    };
    // An engine waiting for a reading.
    struct KeptEngine {
        QString id;
        std::unique_ptr<Engine> engine;
    };

    std::optional<EngineKey> engineKey(const TextRecognitionOptions& options);
    std::unique_ptr<Engine> makeEngine(const EngineKey& key);
    std::unique_ptr<Engine> takeEngine(const EngineKey& key);
    // A new engine, counted in enginesMade_ by the caller: handed out, or with `keep` kept for later.
    std::unique_ptr<Engine> newEngine(const EngineKey& key, bool keep);
    void giveBack(const QString& id, std::unique_ptr<Engine> engine);
    // Keeps the engine unused; what has to go for it to fit is handed back. Under mutex_.
    std::vector<std::unique_ptr<Engine>> keep(const QString& id, std::unique_ptr<Engine> engine);
    // The reading of the image by the engine: a kept one, one under way (waited for), or a new one.
    std::optional<QList<TextObservation>> reading(const QImage& image, const EngineKey& key,
                                                  const ShouldStop& shouldStop);
    // The engine's reading of the image, its bands read side by side.
    std::optional<QList<TextObservation>> readInBands(const QImage& image, const EngineKey& key,
                                                      const ShouldStop& shouldStop);
    // Queues the work's bands and starts places for them, as many as are free.
    void queueBands(const std::shared_ptr<BandWork>& work);
    // Waits until the work's bands are read, one failed or the caller gives up; those not begun then are
    // taken out of the queue.
    void waitForBands(BandWork& work);
    // Takes a free place and the work's band that goes next, where that band goes next of all queued.
    std::optional<qsizetype> takeFreePlace(BandWork& work);
    // Counts a reading begun in a place; under mutex_.
    void enterPlace();
    void leavePlace();
    // A place: reads the queued bands, the next one each time, until there are none.
    void readQueuedBands();
    void readBand(BandWork& work, qsizetype band);
    // The band's lines, their boxes in the whole image.
    std::optional<QList<TextObservation>> read(Engine& engine, const QImage& rgb, const QRect& band,
                                               const ShouldStop& shouldStop);
    // Ends the unused engines once `quietTime_` has passed without a reading; runs on releaser_.
    void releaseWhenQuiet();

    QString dataPath_;
    std::chrono::milliseconds quietTime_;
    std::mutex mutex_;
    std::condition_variable readingsChanged_;
    std::optional<QStringList> installed_;
    // Oldest first.
    std::vector<KeptEngine> keptEngines_;
    std::map<QString, int> enginesMade_;
    int engineCount_ = 0;
    // Engines that would not start; they are not tried again.
    QStringList failedEngines_;
    QList<std::shared_ptr<Reading>> readings_;
    BandQueue<BandWork> queue_;
    // Places started and not yet ended.
    int placesStarted_ = 0;
    int readingsRunning_ = 0;
    int maxReadingsRunning_ = 0;
    bool preparing_ = false;
    std::chrono::steady_clock::time_point lastUse_;
    bool ending_ = false;
    std::condition_variable quietChanged_;
    std::thread releaser_;
    // The places the bands are read in; they end after the readers, whose readings they read.
    QThreadPool places_;
    // Last, so that it goes first: its readings and engines in the making use everything above.
    QThreadPool readers_;
};

} // namespace platform::tesseract
