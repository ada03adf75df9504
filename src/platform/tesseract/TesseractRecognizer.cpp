#include "platform/tesseract/TesseractRecognizer.h"

#include <QTemporaryFile>
#include <QtConcurrent>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <string>
#include <thread>
#ifdef _OPENMP
#include <omp.h>
#endif
#include <vector>

namespace platform::tesseract {

namespace {

using namespace std::chrono_literals;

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
// Tesseract's LSTM spreads its four gates over four threads when it may use more than one.
constexpr int engineThreads = 4;
// How often a request that waits for the same reading by another one asks whether it should stop.
constexpr auto stopPoll = 20ms;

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

int coreCount()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace

struct TesseractRecognizer::Engine {
    ::tesseract::TessBaseAPI api;
};

TesseractRecognizer::TesseractRecognizer(QString dataPath)
    : dataPath_(std::move(dataPath))
{
}

TesseractRecognizer::~TesseractRecognizer()
{
    preparing_.waitForFinished();
}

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

int TesseractRecognizer::engineCount()
{
    std::lock_guard lock(mutex_);
    return enginesReady_;
}

std::optional<TesseractRecognizer::EngineSpec> TesseractRecognizer::engineSpec(const TextRecognitionOptions& options)
{
    const QStringList languages = engineLanguages(options.languages);
    if (languages.isEmpty())
        return std::nullopt;
    const QString key =
        languages.join(u'+') + (options.usesLanguageCorrection ? u'|' : u'!') + options.customWords.join(u',');
    return EngineSpec{key, languages, options.usesLanguageCorrection, options.customWords};
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::makeEngine(const EngineSpec& spec)
{
    auto engine = std::make_unique<Engine>();
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!spec.dictionary) {
        for (const char* name : {"load_system_dawg", "load_freq_dawg"}) {
            names.emplace_back(name);
            values.emplace_back("0");
        }
    }
    // Tesseract reads extra words from a file while it starts; the file goes right after.
    QTemporaryFile wordsFile;
    if (!spec.customWords.isEmpty() && wordsFile.open()) {
        wordsFile.write(spec.customWords.join(u'\n').toUtf8() + '\n');
        wordsFile.flush();
        names.emplace_back("user_words_file");
        values.push_back(wordsFile.fileName().toStdString());
    }
    const QByteArray path = dataPath_.toLocal8Bit();
    const QByteArray language = spec.languages.join(u'+').toUtf8();
    if (engine->api.Init(path.isEmpty() ? nullptr : path.constData(), language.constData(),
                         ::tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
        != 0)
        return nullptr;
    engine->api.SetPageSegMode(::tesseract::PSM_AUTO);
    return engine;
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::takeEngine(const EngineSpec& spec)
{
    {
        std::lock_guard lock(mutex_);
        if (failedEngines_.contains(spec.key))
            return nullptr;
        std::vector<std::unique_ptr<Engine>>& idle = idleEngines_[spec.key];
        if (!idle.empty()) {
            std::unique_ptr<Engine> engine = std::move(idle.back());
            idle.pop_back();
            return engine;
        }
        ++enginesMade_[spec.key];
    }
    return newEngine(spec, false);
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::newEngine(const EngineSpec& spec, bool keepIdle)
{
    std::unique_ptr<Engine> engine = makeEngine(spec);
    std::lock_guard lock(mutex_);
    if (!engine) {
        --enginesMade_[spec.key];
        failedEngines_.append(spec.key);
        return nullptr;
    }
    ++enginesReady_;
    if (!keepIdle)
        return engine;
    idleEngines_[spec.key].push_back(std::move(engine));
    return nullptr;
}

void TesseractRecognizer::giveBack(const QString& key, std::unique_ptr<Engine> engine)
{
    std::lock_guard lock(mutex_);
    idleEngines_[key].push_back(std::move(engine));
}

void TesseractRecognizer::prepare(const QList<TextRecognitionOptions>& options)
{
    if (preparing_.isRunning())
        return;
    preparing_ = QtConcurrent::run([this, options] {
        for (const TextRecognitionOptions& option : options) {
            const std::optional<EngineSpec> spec = engineSpec(option);
            if (!spec)
                continue;
            {
                std::lock_guard lock(mutex_);
                if (enginesMade_[spec->key] > 0 || failedEngines_.contains(spec->key))
                    continue;
                ++enginesMade_[spec->key];
            }
            newEngine(*spec, true);
        }
    });
}

std::optional<QList<TextObservation>> TesseractRecognizer::recognizeText(const QImage& image,
                                                                         const TextRecognitionOptions& options,
                                                                         const ShouldStop& shouldStop)
{
    const std::optional<EngineSpec> spec = engineSpec(options);
    if (!spec || image.isNull())
        return std::nullopt;
    std::optional<QList<TextObservation>> observations = reading(image, *spec, shouldStop);
    if (observations && options.minimumTextHeight) {
        observations->removeIf([minimum = double(*options.minimumTextHeight)](const TextObservation& observation) {
            return observation.boundingBox.height() < minimum;
        });
    }
    return observations;
}

std::optional<QList<TextObservation>> TesseractRecognizer::reading(const QImage& image, const EngineSpec& spec,
                                                                   const ShouldStop& shouldStop)
{
    const qint64 imageKey = image.cacheKey();
    const auto sameReading = [&](const std::shared_ptr<Reading>& reading) {
        return reading->imageKey == imageKey && reading->engineKey == spec.key;
    };
    auto mine = std::make_shared<Reading>(Reading{imageKey, spec.key, false, {}});
    {
        std::unique_lock lock(mutex_);
        while (true) {
            if (shouldStop && shouldStop())
                return std::nullopt;
            const auto found = std::find_if(readings_.begin(), readings_.end(), sameReading);
            if (found == readings_.end())
                break;
            if ((*found)->done)
                return (*found)->observations;
            readingsChanged_.wait_for(lock, stopPoll);
        }
        readings_.append(mine);
    }

    std::optional<QList<TextObservation>> observations;
    if (std::unique_ptr<Engine> engine = takeEngine(spec)) {
        observations = read(*engine, image, shouldStop);
        giveBack(spec.key, std::move(engine));
    }
    {
        std::lock_guard lock(mutex_);
        if (observations) {
            mine->observations = *observations;
            mine->done = true;
            qsizetype kept = std::count_if(readings_.begin(), readings_.end(), [](const auto& r) { return r->done; });
            for (auto it = readings_.begin(); it != readings_.end() && kept > maxReadings;) {
                if ((*it)->done) {
                    it = readings_.erase(it);
                    --kept;
                } else {
                    ++it;
                }
            }
        } else {
            // A failed or stopped reading is not kept: whoever waits for it reads for itself.
            readings_.removeOne(mine);
        }
    }
    readingsChanged_.notify_all();
    return observations;
}

int TesseractRecognizer::threadsFor(double freeCores, int threadsInUse)
{
    return freeCores - threadsInUse >= engineThreads ? engineThreads : 1;
}

int TesseractRecognizer::claimThreads()
{
    const double freeCores = coreCount() - load_.othersBusyCores();
    std::lock_guard lock(mutex_);
    const int threads = threadsFor(freeCores, threadsInUse_);
    threadsInUse_ += threads;
    return threads;
}

void TesseractRecognizer::releaseThreads(int threads)
{
    std::lock_guard lock(mutex_);
    threadsInUse_ -= threads;
}

std::optional<QList<TextObservation>> TesseractRecognizer::read(Engine& engine, const QImage& image,
                                                                const ShouldStop& shouldStop)
{
    if (shouldStop && shouldStop())
        return std::nullopt;
    const int threads = claimThreads();
#ifdef _OPENMP
    // Tesseract's helper threads spin while they wait; on a busy desktop that costs minutes instead of
    // seconds, so they run only on cores nothing else wants. The limit belongs to the calling thread.
    omp_set_max_active_levels(threads > 1 ? 1 : 0);
#endif
    ::tesseract::TessBaseAPI& api = engine.api;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    api.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    ::tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopRequested;
    monitor.cancel_this = const_cast<ShouldStop*>(&shouldStop);
    const bool failed = api.Recognize(&monitor) != 0;
    releaseThreads(threads);
    if (failed || (shouldStop && shouldStop())) {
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
