#pragma once

#include "platform/TextRecognizer.h"

#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::tesseract {

// Text recognition with Tesseract's LSTM engine: its text lines are the observations, with the line's
// confidence / 100 as their one candidate's. An engine is made on first use for each combination of
// languages, dictionary and custom words, then kept; one recognition at a time runs on each engine.
// Requests that differ only in what the installed engines cannot tell apart (languages that are not
// installed, the minimum height, which is applied to the lines afterwards) read an image once: the
// last readings are kept by image and engine. Tesseract has no transcript reader of its own, so
// transcripts are unsupported.
class TesseractRecognizer final : public TextRecognizer {
public:
    // `dataPath` is the folder of the .traineddata files; empty uses Tesseract's own default.
    explicit TesseractRecognizer(QString dataPath = QString());
    ~TesseractRecognizer() override;

    std::optional<QList<TextObservation>> recognizeText(const QImage& image, const TextRecognitionOptions& options,
                                                        const ShouldStop& shouldStop) override;
    bool supportsTranscripts() override { return false; }
    std::optional<QString> transcript(const QImage&, const ShouldStop&) override { return std::nullopt; }

    // Tesseract's names of the installed languages ("eng", ...), read once.
    QStringList installedLanguages();
    // The installed Tesseract languages for language tags, in order ("en-US" gives "eng").
    QStringList engineLanguages(const QStringList& tags);

private:
    struct Engine;
    // The lines an engine read in an image, before the minimum height is applied.
    struct Reading {
        qint64 imageKey = 0;
        QString engineKey;
        QList<TextObservation> observations;
    };

    std::shared_ptr<Engine> engine(const QString& key);
    std::optional<QList<TextObservation>> read(Engine& engine, const QImage& image, const QStringList& languages,
                                               const TextRecognitionOptions& options, const ShouldStop& shouldStop);
    std::optional<QList<TextObservation>> remembered(qint64 imageKey, const QString& engineKey);
    void remember(qint64 imageKey, const QString& engineKey, const QList<TextObservation>& observations);

    QString dataPath_;
    std::mutex mutex_;
    std::optional<QStringList> installed_;
    std::map<QString, std::shared_ptr<Engine>> engines_;
    QList<Reading> readings_;
};

} // namespace platform::tesseract
