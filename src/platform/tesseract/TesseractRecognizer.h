#pragma once

#include "platform/TextRecognizer.h"
#include "platform/tesseract/CpuLoad.h"

#include <QFuture>
#include <QStringList>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>


namespace platform::tesseract {

// Text recognition with Tesseract's LSTM engine: its text lines are the observations, with the line's
// confidence / 100 as their one candidate's. Engines are made for each combination of languages, dictionary
// and custom words, one for every recognition that runs at the same time (an engine reads one image at a
// time), and kept for later ones; prepare() makes them ahead. Requests that differ only in what the
// installed engines cannot tell apart (languages that are not installed, the minimum height, which is
// applied to the lines afterwards) read an image once: the last readings are kept by image and engine, and
// a request that comes while the same reading is under way waits for it. A recognition spreads over
// Tesseract's own threads only while the cores it would use are idle. Tesseract has no transcript reader of
// its own, so transcripts are unsupported.
class TesseractRecognizer final : public TextRecognizer {
public:
    // `dataPath` is the folder of the .traineddata files; empty uses Tesseract's own default.
    explicit TesseractRecognizer(QString dataPath = QString());
    ~TesseractRecognizer() override;

    std::optional<QList<TextObservation>> recognizeText(const QImage& image, const TextRecognitionOptions& options,
                                                        const ShouldStop& shouldStop) override;
    bool supportsTranscripts() override { return false; }
    std::optional<QString> transcript(const QImage&, const ShouldStop&) override { return std::nullopt; }
    // Makes one engine for each combination the options need that has none yet, on a thread of its own.
    void prepare(const QList<TextRecognitionOptions>& options) override;

    // Tesseract's names of the installed languages ("eng", ...), read once.
    QStringList installedLanguages();
    // The installed Tesseract languages for language tags, in order ("en-US" gives "eng").
    QStringList engineLanguages(const QStringList& tags);
    // The engines made and ready so far, in use or not.
    int engineCount();

    // How many threads one recognition may use: Tesseract's own four when that many cores are free of
    // other programs' work and of the recognitions already running (so on an idle machine of eight cores
    // the two primary passes both have them), else one.
    static int threadsFor(double freeCores, int threadsInUse);

private:
    struct Engine;
    // What one engine reads in one image, before the minimum height is applied; under way until `done`.
    struct Reading {
        qint64 imageKey = 0;
        QString engineKey;
        bool done = false;
        QList<TextObservation> observations;
    };
    // What an engine is made with.
    struct EngineSpec {
        QString key;
        QStringList languages;
        bool dictionary = false;
        QStringList customWords;
    };

    std::optional<EngineSpec> engineSpec(const TextRecognitionOptions& options);
    std::unique_ptr<Engine> makeEngine(const EngineSpec& spec);
    std::unique_ptr<Engine> takeEngine(const EngineSpec& spec);
    // A new engine, counted in enginesMade_ by the caller: handed out, or with `keepIdle` kept for later.
    std::unique_ptr<Engine> newEngine(const EngineSpec& spec, bool keepIdle);
    void giveBack(const QString& key, std::unique_ptr<Engine> engine);
    // The reading of the image by the engine: a kept one, one under way (waited for), or a new one.
    std::optional<QList<TextObservation>> reading(const QImage& image, const EngineSpec& spec,
                                                  const ShouldStop& shouldStop);
    std::optional<QList<TextObservation>> read(Engine& engine, const QImage& image, const ShouldStop& shouldStop);
    int claimThreads();
    void releaseThreads(int threads);

    QString dataPath_;
    std::mutex mutex_;
    std::condition_variable readingsChanged_;
    std::optional<QStringList> installed_;
    std::map<QString, std::vector<std::unique_ptr<Engine>>> idleEngines_;
    std::map<QString, int> enginesMade_;
    int enginesReady_ = 0;
    // Engines that would not start; they are not tried again.
    QStringList failedEngines_;
    QList<std::shared_ptr<Reading>> readings_;
    CpuLoad load_;
    int threadsInUse_ = 0;
    // On Qt's shared workers, which the program's end waits for: an engine half made when the statics
    // Tesseract uses go would crash it.
    QFuture<void> preparing_;
};

} // namespace platform::tesseract
