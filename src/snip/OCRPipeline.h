#pragma once

#include "platform/TextRecognizer.h"
#include "snip/OCRImageVariant.h"
#include "snip/OCRPassBatch.h"
#include "snip/OCRPassConfig.h"
#include "snip/OCRPassResult.h"
#include "snip/OCRWorkItem.h"

#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// The recognition of one snip's image in up to three phases, each only when the one before gave no
// good enough text: two primary passes on the image as captured, then up to ten pairs of prepared
// copies and passes, then the engine's transcript of the image and its upscaled copy. Every pass's
// text is rebuilt into reading order and scored; the best one wins. Runs on a thread of its own and waits
// there; the passes of a phase run side by side on the recognizer's readers, and their results are taken
// in the phase's order, so that the scores, the early stop and the winner are those of one pass after the
// other.
class OCRPipeline {
public:
    // True while the snip is still the current one.
    using IsCurrent = std::function<bool()>;

    // What a run gives: every result in the order its pass ran, and the winner. Abandoned when the snip
    // was superseded during the fallback passes; nothing of it may then be delivered or reported.
    struct Outcome {
        QList<OCRPassResult> results;
        std::optional<OCRPassResult> best;
        bool abandoned = false;
    };

    // The passes run on the recognizer's readers.
    OCRPipeline(std::shared_ptr<platform::TextRecognizer> recognizer, IsCurrent isCurrent);
    // The passes run on `workers`; without a pool, one after the other on the calling thread.
    OCRPipeline(std::shared_ptr<platform::TextRecognizer> recognizer, IsCurrent isCurrent, QThreadPool* workers);

    Outcome run(const QImage& image);

    // Lets the recogniser get ready for the passes ahead of the first snip's image, the primary ones first.
    static void prepare(platform::TextRecognizer& recognizer);

    static QList<OCRPassConfig> makeOCRPasses();
    // "Japanese + English accurate" and "UI and code".
    static QList<OCRPassConfig> makePrimaryOCRPasses();
    // The fallback table's pairs whose variant and pass both exist, in table order.
    static QList<OCRWorkItem> makeFallbackOCRWorkItems(const QList<OCRImageVariant>& variants);
    // The variants the transcript phase reads: "original" and "upscaled-2x" when present, else the first.
    static QList<OCRImageVariant> selectTranscriptVariants(const QList<OCRImageVariant>& variants);
    // Trimmed, with every run of three or more line feeds reduced to one blank line.
    static QString cleanText(const QString& text);
    static OCRPassConfig transcriptConfig();

    // One pass, with the ink it leaves unread measured; none when the recognition failed or was stopped.
    std::optional<OCRPassResult> runTextPass(const OCRImageVariant& variant, const OCRPassConfig& config);
    // One pass; with `measuresInk`, the ink it leaves unread measured too.
    static std::optional<OCRPassResult> runTextPass(platform::TextRecognizer& recognizer, const OCRWorkItem& item,
                                                    const platform::TextRecognizer::ShouldStop& shouldStop,
                                                    bool measuresInk);
    // The transcripts of the first, second and last of the variants (each label once) that have text.
    QList<OCRPassResult> runTranscriptPasses(const QList<OCRImageVariant>& variants);

private:
    bool stopped() const { return !isCurrent_(); }
    // Runs the primary passes; true when they gave a result to deliver.
    bool runPrimaryPhase(const OCRImageVariant& captured, Outcome& outcome, QSet<QString>& keys);
    // Runs the fallback pairs; the variants made. False when the snip was superseded meanwhile.
    bool runFallbackPhase(const QImage& image, Outcome& outcome, QSet<QString>& keys,
                          QList<OCRImageVariant>& variants);
    OCRPassBatch::RunPass passRunner(bool measuresInk) const;

    std::shared_ptr<platform::TextRecognizer> recognizer_;
    IsCurrent isCurrent_;
    QThreadPool* workers_;
};
