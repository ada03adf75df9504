#include "platform/tesseract/TesseractRecognizer.h"

#include <QTemporaryFile>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <string>
#ifdef _OPENMP
#include <omp.h>
#endif
#include <vector>

namespace platform::tesseract {

namespace {

// Language tags as the program names them, and Tesseract's names for them.
const std::pair<const char*, const char*> languageNames[] = {
    {"en-US", "eng"},
    {"ja-JP", "jpn"},
    {"zh-Hans", "chi_sim"},
    {"zh-Hant", "chi_tra"},
};

// Readings kept for requests that read the same image with the same engine (a snip makes at most a
// dozen).
constexpr qsizetype maxReadings = 16;

bool stopRequested(void* shouldStop, int)
{
    const auto& stop = *static_cast<const TextRecognizer::ShouldStop*>(shouldStop);
    return stop && stop();
}

QString lineText(::tesseract::ResultIterator& line)
{
    const std::unique_ptr<char[]> text(line.GetUTF8Text(::tesseract::RIL_TEXTLINE));
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

} // namespace

struct TesseractRecognizer::Engine {
    std::mutex mutex;
    ::tesseract::TessBaseAPI api;
    bool initialized = false;
    bool failed = false;
};

TesseractRecognizer::TesseractRecognizer(QString dataPath)
    : dataPath_(std::move(dataPath))
{
}

TesseractRecognizer::~TesseractRecognizer() = default;

QStringList TesseractRecognizer::installedLanguages()
{
    std::lock_guard lock(mutex_);
    if (!installed_) {
        installed_ = QStringList();
        ::tesseract::TessBaseAPI probe;
        const std::vector<std::string> names = {"debug_file"};
        const std::vector<std::string> values = {"/dev/null"};
        const QByteArray path = dataPath_.toLocal8Bit();
        if (probe.Init(path.isEmpty() ? nullptr : path.constData(), "eng", ::tesseract::OEM_LSTM_ONLY, nullptr, 0,
                       &names, &values, false)
            == 0) {
            std::vector<std::string> available;
            probe.GetAvailableLanguagesAsVector(&available);
            for (const std::string& name : available)
                installed_->append(QString::fromStdString(name));
        }
    }
    return *installed_;
}

QStringList TesseractRecognizer::engineLanguages(const QStringList& tags)
{
    const QStringList installed = installedLanguages();
    QStringList languages;
    for (const QString& tag : tags) {
        const auto* known = std::find_if(std::begin(languageNames), std::end(languageNames),
                                         [&tag](const auto& entry) { return tag == QLatin1String(entry.first); });
        if (known == std::end(languageNames))
            continue;
        const QString name = QString::fromLatin1(known->second);
        if (installed.contains(name) && !languages.contains(name))
            languages.append(name);
    }
    return languages;
}

std::shared_ptr<TesseractRecognizer::Engine> TesseractRecognizer::engine(const QString& key)
{
    std::lock_guard lock(mutex_);
    std::shared_ptr<Engine>& slot = engines_[key];
    if (!slot)
        slot = std::make_shared<Engine>();
    return slot;
}

std::optional<QList<TextObservation>> TesseractRecognizer::remembered(qint64 imageKey, const QString& engineKey)
{
    std::lock_guard lock(mutex_);
    for (const Reading& reading : readings_) {
        if (reading.imageKey == imageKey && reading.engineKey == engineKey)
            return reading.observations;
    }
    return std::nullopt;
}

void TesseractRecognizer::remember(qint64 imageKey, const QString& engineKey, const QList<TextObservation>& observations)
{
    std::lock_guard lock(mutex_);
    readings_.append({imageKey, engineKey, observations});
    if (readings_.size() > maxReadings)
        readings_.removeFirst();
}

std::optional<QList<TextObservation>> TesseractRecognizer::recognizeText(const QImage& image,
                                                                         const TextRecognitionOptions& options,
                                                                         const ShouldStop& shouldStop)
{
    const QStringList languages = engineLanguages(options.languages);
    if (languages.isEmpty() || image.isNull())
        return std::nullopt;
    const QString engineKey =
        languages.join(u'+') + (options.usesLanguageCorrection ? u'|' : u'!') + options.customWords.join(u',');
    std::optional<QList<TextObservation>> observations = remembered(image.cacheKey(), engineKey);
    if (!observations) {
        observations = read(*engine(engineKey), image, languages, options, shouldStop);
        if (!observations)
            return std::nullopt;
        remember(image.cacheKey(), engineKey, *observations);
    }
    if (options.minimumTextHeight) {
        observations->removeIf([minimum = double(*options.minimumTextHeight)](const TextObservation& observation) {
            return observation.boundingBox.height() < minimum;
        });
    }
    return observations;
}

std::optional<QList<TextObservation>> TesseractRecognizer::read(Engine& engine, const QImage& image,
                                                                const QStringList& languages,
                                                                const TextRecognitionOptions& options,
                                                                const ShouldStop& shouldStop)
{
    std::lock_guard lock(engine.mutex);
    if (shouldStop && shouldStop())
        return std::nullopt;
    if (!engine.initialized && !engine.failed) {
        std::vector<std::string> names = {"debug_file"};
        std::vector<std::string> values = {"/dev/null"};
        if (!options.usesLanguageCorrection) {
            for (const char* name : {"load_system_dawg", "load_freq_dawg"}) {
                names.emplace_back(name);
                values.emplace_back("0");
            }
        }
        // Tesseract reads extra words from a file while it starts; the file goes right after.
        QTemporaryFile wordsFile;
        if (!options.customWords.isEmpty() && wordsFile.open()) {
            wordsFile.write(options.customWords.join(u'\n').toUtf8() + '\n');
            wordsFile.flush();
            names.emplace_back("user_words_file");
            values.push_back(wordsFile.fileName().toStdString());
        }
        const QByteArray path = dataPath_.toLocal8Bit();
        const QByteArray language = languages.join(u'+').toUtf8();
        engine.failed = engine.api.Init(path.isEmpty() ? nullptr : path.constData(), language.constData(),
                                        ::tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
            != 0;
        engine.initialized = !engine.failed;
        if (engine.initialized)
            engine.api.SetPageSegMode(::tesseract::PSM_AUTO);
    }
    if (!engine.initialized)
        return std::nullopt;

#ifdef _OPENMP
    // Tesseract spreads one recognition over several threads that spin while they wait; on a busy
    // desktop that costs minutes instead of seconds. The limit belongs to the calling thread.
    omp_set_max_active_levels(0);
#endif
    ::tesseract::TessBaseAPI& api = engine.api;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    api.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    ::tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopRequested;
    monitor.cancel_this = const_cast<ShouldStop*>(&shouldStop);
    if (api.Recognize(&monitor) != 0 || (shouldStop && shouldStop())) {
        api.Clear();
        return std::nullopt;
    }

    QList<TextObservation> observations;
    const std::unique_ptr<::tesseract::ResultIterator> line(api.GetIterator());
    if (line) {
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line->BoundingBox(::tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            TextObservation observation;
            observation.boundingBox = normalizedBox(QRect(left, top, right - left, bottom - top), rgb.size());
            const QString text = lineText(*line);
            if (!text.isEmpty()) {
                const float confidence = std::clamp(line->Confidence(::tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
                observation.candidates.append({text, confidence});
            }
            observations.append(observation);
        } while (line->Next(::tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return observations;
}

} // namespace platform::tesseract
