/*
 * Reads the text of one image in up to three phases, each entered only if the one before did not
 * settle it. Two primary passes read the captured image; if their best result is not accepted, a
 * table of further variant and pass pairs runs, and if the best is still poor, transcripts are
 * tried where supported. Results gather in one outcome, from which the best is chosen anew after
 * each phase. A shared set of keys keeps a pair from running twice. Once the snip is superseded,
 * running passes are told to stop and the fallback phase gives the outcome up as abandoned.
 */
#include "snip/OCRPipeline.h"

#include "snip/OCRImageVariants.h"
#include "snip/OCRInkCoverage.h"
#include "snip/OCRScoring.h"
#include "snip/OCRTextLayout.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// These labels are matched as strings against those of the image variants and passes, and a pair
// whose label is not found is silently skipped. Change them in both places and in the fallback
// table.
const QString original = QStringLiteral("original");
const QString upscaled = QStringLiteral("upscaled-2x");
const QString japaneseEnglish = QStringLiteral("Japanese + English accurate");
const QString uiAndCode = QStringLiteral("UI and code");
const QString transcriptPrefix = QStringLiteral("transcript-");
// The confidence a transcript is taken to have.
constexpr float transcriptConfidence = 0.95f;

const QStringList allLanguages = {QStringLiteral("en-US"), QStringLiteral("ja-JP"), QStringLiteral("zh-Hans"),
                                  QStringLiteral("zh-Hant")};

const QStringList customWords = {
    QStringLiteral("Vendrigal"), QStringLiteral("Glyphtrawl"), QStringLiteral("OCR"),   QStringLiteral("API"),
    QStringLiteral("JSON"),      QStringLiteral("URL"),        QStringLiteral("HTTP"),  QStringLiteral("HTTPS"),
    QStringLiteral("Python"),    QStringLiteral("Xcode"),      QStringLiteral("GitHub"), QStringLiteral("Stripe"),
    QStringLiteral("Vercel"),    QStringLiteral("macOS"),
};

// The fallback pairs of variant and pass label, in the order they are tried.
const std::pair<const char*, const char*> fallbackTable[] = {
    {"original", "Auto multi-language accurate"},
    {"original", "Japanese + English accurate"},
    {"original", "CJK no correction"},
    {"original", "English prose"},
    {"original", "UI and code"},
    {"upscaled-2x", "Auto multi-language accurate"},
    {"upscaled-2x", "Japanese + English accurate"},
    {"upscaled-2x", "UI and code"},
    {"grayscale-contrast", "Japanese + English accurate"},
    {"grayscale-contrast", "CJK no correction"},
    {"upscaled-contrast-sharpen", "Auto multi-language accurate"},
    {"upscaled-contrast-sharpen", "Tiny text broad scan"},
};

// The layout compares horizontal gaps with line heights: x goes into the unit of y, the image height.
QRectF inHeightUnits(const QRectF& box, double aspectRatio)
{
    // In an image of 2000 x 1000 the ratio is 2, so a box 0.1 wide becomes 0.2: its 200 pixels
    // measured against a height of 1000.
    return QRectF(box.x() * aspectRatio, box.y(), box.width() * aspectRatio, box.height());
}

int nonEmptyLineCount(const QString& text)
{
    // A carriage return with a line feed splits twice, but the empty part between them is skipped.
    // A line of spaces alone still counts.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    return int(text.split(lineBreaks, Qt::SkipEmptyParts).size());
}

template <typename T>
const T* findByLabel(const QList<T>& items, const QString& label)
{
    // The pointer refers into the list passed in, so it is valid only while that list lives and is
    // not changed.
    const auto found = std::find_if(items.begin(), items.end(), [&label](const T& item) { return item.label == label; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

OCRPipeline::OCRPipeline(std::shared_ptr<platform::TextRecognizer> recognizer, IsCurrent isCurrent)
    : OCRPipeline(recognizer, std::move(isCurrent), recognizer->readers())
{
}

OCRPipeline::OCRPipeline(std::shared_ptr<platform::TextRecognizer> recognizer, IsCurrent isCurrent,
                         QThreadPool* workers)
    : recognizer_(std::move(recognizer))
    , isCurrent_(std::move(isCurrent))
    , workers_(workers)
{
}

void OCRPipeline::prepare(platform::TextRecognizer& recognizer)
{
    // The primary passes' engines first: where the recognizer makes them one after the other, the snip's
    // first passes need not wait for the fallback's.
    QList<platform::TextRecognitionOptions> options;
    // The primary passes appear again in the full list; the check on their options drops the
    // repeats, leaving six entries from eight passes.
    for (const OCRPassConfig& pass : makePrimaryOCRPasses() + makeOCRPasses()) {
        if (!options.contains(pass.recognition))
            options.append(pass.recognition);
    }
    recognizer.prepare(options);
}

QList<OCRPassConfig> OCRPipeline::makeOCRPasses()
{
    const QStringList japaneseFirst = {QStringLiteral("ja-JP"), QStringLiteral("en-US")};
    const QStringList cjk = {QStringLiteral("ja-JP"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant")};
    const QStringList english = {QStringLiteral("en-US")};
    const QStringList englishFirst = {QStringLiteral("en-US"), QStringLiteral("ja-JP")};
    // The values after each label are the languages, correction, language detection, the minimum
    // text height and the custom words, in that order.
    return {
        {QStringLiteral("Auto multi-language accurate"), {allLanguages, true, true, std::nullopt, {}}},
        {japaneseEnglish, {japaneseFirst, true, false, std::nullopt, {}}},
        {QStringLiteral("CJK no correction"), {cjk, false, false, std::nullopt, {}}},
        {QStringLiteral("English prose"), {english, true, false, std::nullopt, {}}},
        {uiAndCode, {englishFirst, false, false, 0.01f, customWords}},
        {QStringLiteral("Tiny text broad scan"), {allLanguages, false, true, 0.006f, customWords}},
    };
}

QList<OCRPassConfig> OCRPipeline::makePrimaryOCRPasses()
{
    QList<OCRPassConfig> passes = makeOCRPasses();
    // Filtering the full list keeps the settings in one place, so a primary pass and its fallback
    // namesake cannot drift apart.
    passes.removeIf([](const OCRPassConfig& pass) { return pass.label != japaneseEnglish && pass.label != uiAndCode; });
    return passes;
}

OCRPassConfig OCRPipeline::transcriptConfig()
{
    return {OCRScoring::transcriptLabel, {allLanguages, true, true, std::nullopt, {}}};
}

QList<OCRWorkItem> OCRPipeline::makeFallbackOCRWorkItems(const QList<OCRImageVariant>& variants)
{
    const QList<OCRPassConfig> passes = makeOCRPasses();
    QList<OCRWorkItem> items;
    // Walking the table, not the variants, fixes the order of the work. Given one variant alone it
    // yields just that variant's pairs, two for "grayscale-contrast" for example.
    for (const auto& [variantLabel, passLabel] : fallbackTable) {
        const OCRImageVariant* variant = findByLabel(variants, QString::fromLatin1(variantLabel));
        const OCRPassConfig* pass = findByLabel(passes, QString::fromLatin1(passLabel));
        if (variant && pass)
            items.append({*variant, *pass});
    }
    return items;
}

QList<OCRImageVariant> OCRPipeline::selectTranscriptVariants(const QList<OCRImageVariant>& variants)
{
    QList<OCRImageVariant> selected;
    for (const QString& label : {original, upscaled}) {
        if (const OCRImageVariant* variant = findByLabel(variants, label))
            selected.append(*variant);
    }
    // With neither preferred label present, the first variant stands in, so the result is empty
    // only for empty input.
    if (selected.isEmpty() && !variants.isEmpty())
        selected.append(variants.first());
    return selected;
}

QString OCRPipeline::cleanText(const QString& text)
{
    static const QRegularExpression blankLines(QStringLiteral("\n{3,}"));
    // Four line breaks in a row become two, which is one blank line. A line holding spaces
    // interrupts the run and is kept.
    return text.trimmed().replace(blankLines, QStringLiteral("\n\n"));
}

OCRPipeline::Outcome OCRPipeline::run(const QImage& image)
{
    Outcome outcome;
    QSet<QString> keys;
    if (runPrimaryPhase({original, image}, outcome, keys))
        return outcome;

    // Fallback phase: every remaining pair runs, unless the snip is superseded.
    QList<OCRImageVariant> variants;
    // The first check covers a snip superseded during the primary phase, before time is spent on
    // making image copies.
    if (stopped() || !runFallbackPhase(image, outcome, keys, variants)) {
        outcome.abandoned = true;
        return outcome;
    }
    // Chosen among the primary results too, so a primary reading that was not accepted can still
    // win.
    outcome.best = OCRScoring::selectBestOCRResult(outcome.results);

    if (OCRScoring::shouldRunTranscriptFallback(outcome.best)) {
        // The variants were filled in by the fallback phase, so the copies need not be made again.
        outcome.results.append(runTranscriptPasses(selectTranscriptVariants(variants)));
        outcome.best = OCRScoring::selectBestOCRResult(outcome.results);
    }
    return outcome;
}

OCRPassBatch::RunPass OCRPipeline::passRunner(bool measuresInk) const
{
    // The pipeline outlives its batches, whose passes end before them: a pass on the recognizer's own
    // thread never holds the last reference to it.
    return [recognizer = recognizer_.get(), measuresInk](const OCRWorkItem& item,
                                                         const OCRPassBatch::ShouldStop& shouldStop) {
        return runTextPass(*recognizer, item, shouldStop, measuresInk);
    };
}

bool OCRPipeline::runPrimaryPhase(const OCRImageVariant& captured, Outcome& outcome, QSet<QString>& keys)
{
    // Both passes start at once; a superseded snip's passes end at once with nothing, as skipped ones.
    OCRPassBatch batch(workers_, passRunner(true), [this] { return stopped(); });
    QList<std::optional<qsizetype>> started;
    for (const OCRPassConfig& config : makePrimaryOCRPasses()) {
        const OCRWorkItem item{captured, config};
        if (keys.contains(item.key())) {
            started.append(std::nullopt);
            continue;
        }
        // Entered when the pass starts, not when it succeeds, so the fallback phase skips the pair
        // even if this pass fails or is stopped.
        keys.insert(item.key());
        started.append(batch.add(item));
    }
    // Results are taken in pass order, whichever ends first, so the first pass alone may settle
    // the matter and the second is then stopped.
    for (const std::optional<qsizetype>& index : started) {
        if (index) {
            if (std::optional<OCRPassResult> result = batch.take(*index))
                outcome.results.append(std::move(*result));
        }
        // Judged over all results so far, not just the newest.
        const std::optional<OCRPassResult> best = OCRScoring::selectBestOCRResult(outcome.results);
        if (best && OCRScoring::passesEarlyStop(*best))
            break;
    }
    outcome.best = OCRScoring::selectBestOCRResult(outcome.results);
    return outcome.best && OCRScoring::shouldAcceptPrimaryResult(*outcome.best);
}

bool OCRPipeline::runFallbackPhase(const QImage& image, Outcome& outcome, QSet<QString>& keys,
                                   QList<OCRImageVariant>& variants)
{
    OCRPassBatch batch(workers_, passRunner(false), [this] { return stopped(); });
    // Maps a work item's key to its index in the batch. It needs no lock, since the variants are
    // announced on the calling thread.
    QHash<QString, qsizetype> started;
    const auto start = [&](const QList<OCRWorkItem>& items) {
        for (const OCRWorkItem& item : items) {
            if (!keys.contains(item.key()) && !started.contains(item.key()))
                started.insert(item.key(), batch.add(item));
        }
    };
    // Each image's pairs start as soon as it is there, the captured image's first, and read while the
    // next copies are made.
    variants = OCRImageVariants::makeOCRImageVariants(
        image, [&](const OCRImageVariant& variant) { start(makeFallbackOCRWorkItems({variant})); });
    // Variants are announced in the order they become ready, so the list is built again from all
    // of them; results are then appended in table order.
    const QList<OCRWorkItem> items = makeFallbackOCRWorkItems(variants);
    for (const OCRWorkItem& item : items) {
        // Returning here destroys the batch, which stops the passes that are left. Results already
        // appended stay in the outcome.
        if (stopped())
            return false;
        const auto index = started.constFind(item.key());
        // Not in the map means the key was already taken by the primary phase, so there is nothing
        // to wait for.
        if (index == started.cend())
            continue;
        keys.insert(item.key());
        if (std::optional<OCRPassResult> result = batch.take(*index))
            outcome.results.append(std::move(*result));
    }
    return true;
}

std::optional<OCRPassResult> OCRPipeline::runTextPass(const OCRImageVariant& variant, const OCRPassConfig& config)
{
    // Runs on the calling thread, outside any batch, and measures the ink as a primary pass does.
    return runTextPass(*recognizer_, {variant, config}, [this] { return stopped(); }, true);
}

// Works only from its arguments and touches no member of the pipeline, which lets several workers
// run it at once. It picks a reading for each observation, rebuilds the text from their positions
// and sums up the confidence.
std::optional<OCRPassResult> OCRPipeline::runTextPass(platform::TextRecognizer& recognizer, const OCRWorkItem& item,
                                                      const platform::TextRecognizer::ShouldStop& shouldStop,
                                                      bool measuresInk)
{
    const OCRImageVariant& variant = item.variant;
    const OCRPassConfig& config = item.config;
    const std::optional<QList<platform::TextObservation>> observations =
        recognizer.recognizeText(variant.image, config.recognition, shouldStop);
    // None means the pass failed or was stopped; an empty list is a valid reading without text and
    // goes on to give an empty result.
    if (!observations)
        return std::nullopt;
    // The floor of 1 avoids a division by zero for an image without height.
    const double aspectRatio = double(variant.image.width()) / double(std::max(1, variant.image.height()));
    QList<RecognizedFragment> fragments;
    QList<QRect> lineBoxes;
    float confidenceSum = 0;
    int chosenCount = 0;
    for (const platform::TextObservation& observation : *observations) {
        // Such a line gives no text and its box covers no ink, yet it is still counted in
        // observationCount.
        if (observation.candidates.isEmpty())
            continue;
        // Of the first three readings, the first with the highest total.
        const platform::TextCandidate* chosen = &observation.candidates.first();
        double chosenTotal = OCRScoring::candidateTotal(chosen->text, chosen->confidence, config.label);
        for (qsizetype i = 1; i < std::min<qsizetype>(3, observation.candidates.size()); ++i) {
            const platform::TextCandidate& candidate = observation.candidates[i];
            const double total = OCRScoring::candidateTotal(candidate.text, candidate.confidence, config.label);
            if (total > chosenTotal) {
                chosen = &candidate;
                chosenTotal = total;
            }
        }
        confidenceSum += chosen->confidence;
        ++chosenCount;
        fragments.append({chosen->text, inHeightUnits(observation.boundingBox, aspectRatio)});
        // The same box is kept twice in different units: relative to the image height for the
        // layout, in pixels for the ink measure.
        lineBoxes.append(platform::TextRecognizer::pixelBox(observation.boundingBox, variant.image.size()));
    }

    OCRPassResult result;
    result.sourceLabel = variant.label;
    result.config = config;
    result.rawText = OCRTextLayout::reconstructText(fragments);
    result.cleanedText = cleanText(result.rawText);
    result.observationCount = int(observations->size());
    // Divided by the lines that had a reading, not by all observations: 0.9 and 0.7 beside a line
    // without candidates give 0.8.
    result.averageConfidence = chosenCount > 0 ? confidenceSum / float(chosenCount) : 0.0f;
    if (measuresInk)
        result.uncoveredInk = OCRInkCoverage::uncoveredInkShare(variant.image, lineBoxes);
    return result;
}

QList<OCRPassResult> OCRPipeline::runTranscriptPasses(const QList<OCRImageVariant>& variants)
{
    if (!recognizer_->supportsTranscripts() || variants.isEmpty())
        return {};
    QList<OCRImageVariant> toRead;
    // Takes the first, second and last variant, and the label check drops repeats. One variant
    // fills all three places and is read once; two are read once each.
    for (const OCRImageVariant& variant : {variants.first(), variants.value(1, variants.first()), variants.last()}) {
        if (!findByLabel(toRead, variant.label))
            toRead.append(variant);
    }

    QList<OCRPassResult> results;
    for (const OCRImageVariant& variant : toRead) {
        const std::optional<QString> transcript = recognizer_->transcript(variant.image, [this] { return stopped(); });
        if (!transcript)
            continue;
        const QString cleaned = cleanText(*transcript);
        // A blank transcript is left out altogether, so it cannot enter the choice with the fixed
        // high confidence.
        if (cleaned.isEmpty())
            continue;
        // The line count stands where a pass has its observations, and no ink share is given
        // because a transcript has no line boxes.
        results.append({transcriptPrefix + variant.label, transcriptConfig(), *transcript, cleaned,
                        nonEmptyLineCount(cleaned), transcriptConfidence, std::nullopt});
    }
    return results;
}
