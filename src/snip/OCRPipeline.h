#pragma once

#include "platform/TextRecognizer.h"
#include "snip/OCRImageVariant.h"
#include "snip/OCRPassConfig.h"
#include "snip/OCRPassResult.h"
#include "snip/OCRWorkItem.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

// The recognition of one snip's image in up to three phases, each only when the one before gave no
// good enough text: two primary passes on the image as captured, then up to ten pairs of prepared
// copies and passes, then the engine's transcript of the image and its upscaled copy. Every pass's
// text is rebuilt into reading order and scored; the best one wins. Runs on a worker thread; the
// passes run one after the other.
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

    OCRPipeline(std::shared_ptr<platform::TextRecognizer> recognizer, IsCurrent isCurrent);

    Outcome run(const QImage& image);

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

    // One pass; none when the recognition failed or was stopped.
    std::optional<OCRPassResult> runTextPass(const OCRImageVariant& variant, const OCRPassConfig& config);
    // The transcripts of the first, second and last of the variants (each label once) that have text.
    QList<OCRPassResult> runTranscriptPasses(const QList<OCRImageVariant>& variants);

private:
    bool stopped() const { return !isCurrent_(); }

    std::shared_ptr<platform::TextRecognizer> recognizer_;
    IsCurrent isCurrent_;
};
