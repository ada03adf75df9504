#include "platform/tesseract/TesseractRecognizer.h"

#include "platform/tesseract/ImageBands.h"

#include <QTemporaryFile>
#include <QThread>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <malloc.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <string>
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

// Blocks from this size up are mapped on their own (the allocator's first threshold).
constexpr int mmapThreshold = 128 * 1024;
// Readings kept for requests that read the same image with the same engine (a snip makes at most a
// dozen).
constexpr qsizetype maxReadings = 16;
// How often a request that waits for the same reading by another one, or for its bands to be read, asks
// whether it should stop.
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

} // namespace

struct TesseractRecognizer::Engine {
    ::tesseract::TessBaseAPI api;
};

// One reading's bands, shared by its caller and the places that read them. The caller's `shouldStop` is
// asked only while a band is under way, and the caller waits for those before it returns.
struct TesseractRecognizer::BandWork {
    QImage rgb;
    EngineKey key;
    QList<ImageBands::Band> bands;
    const ShouldStop* shouldStop = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    int underWay = 0;
    qsizetype done = 0;
    // A band failed or the caller gave up: no band is begun any more.
    bool abandoned = false;
    QList<QList<TextObservation>> results;
};

TesseractRecognizer::TesseractRecognizer(QString dataPath, std::chrono::milliseconds quietTime)
    : dataPath_(std::move(dataPath))
    , quietTime_(quietTime)
    , lastUse_(std::chrono::steady_clock::now())
{
    readers_.setMaxThreadCount(readerCount());
    places_.setMaxThreadCount(readerCount());
    // The readers end before the engines go, so that the trim after the release also finds what the
    // threads kept for themselves.
    readers_.setExpiryTimeout(int(quietTime_.count() / 2));
    places_.setExpiryTimeout(int(quietTime_.count() / 2));
    // The allocator raises its thresholds as large blocks (images, an engine's weights) come and go, and
    // then keeps up to twice the largest at the top of every thread's heap: tens of megabytes the trim
    // after a release cannot reach. Fixed thresholds keep large blocks mapped on their own and heaps
    // trimmed as they free; and a heap trimmed keeps no spare room at its top (128 KB each by default,
    // for each of the dozen threads' heaps the readings use, which the trim after a release cannot reach
    // either).
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TOP_PAD, 0);
    releaser_ = std::thread([this] { releaseWhenQuiet(); });
}

// An engine half made when the statics Tesseract uses go would crash the program: the readers end first.
TesseractRecognizer::~TesseractRecognizer()
{
    readers_.waitForDone();
    places_.waitForDone();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    quietChanged_.notify_all();
    releaser_.join();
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
    return engineCount_;
}

int TesseractRecognizer::maxReadingsAtOnce()
{
    std::lock_guard lock(mutex_);
    return maxReadingsRunning_;
}

// The cores this process may run on (Qt reads the affinity mask, which a container or taskset narrows;
// the count of online processors does not).
int TesseractRecognizer::readerCount()
{
    return std::max(1, QThread::idealThreadCount() - 1);
}

int TesseractRecognizer::bandCount()
{
    return (readerCount() + 1) / 2;
}

std::optional<TesseractRecognizer::EngineKey> TesseractRecognizer::engineKey(const TextRecognitionOptions& options)
{
    const QStringList languages = engineLanguages(options.languages);
    if (languages.isEmpty())
        return std::nullopt;
    const QString id =
        languages.join(u'+') + (options.usesLanguageCorrection ? u'|' : u'!') + options.customWords.join(u',');
    return EngineKey{id, languages, options.usesLanguageCorrection, options.customWords};
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::makeEngine(const EngineKey& key)
{
    auto engine = std::make_unique<Engine>();
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!key.dictionary) {
        for (const char* name : {"load_system_dawg", "load_freq_dawg"}) {
            names.emplace_back(name);
            values.emplace_back("0");
        }
    }
    // Tesseract reads extra words from a file while it starts; the file goes right after.
    QTemporaryFile wordsFile;
    if (!key.customWords.isEmpty() && wordsFile.open()) {
        wordsFile.write(key.customWords.join(u'\n').toUtf8() + '\n');
        wordsFile.flush();
        names.emplace_back("user_words_file");
        values.push_back(wordsFile.fileName().toStdString());
    }
    const QByteArray path = dataPath_.toLocal8Bit();
    const QByteArray language = key.languages.join(u'+').toUtf8();
    if (engine->api.Init(path.isEmpty() ? nullptr : path.constData(), language.constData(),
                         ::tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false)
        != 0)
        return nullptr;
    engine->api.SetPageSegMode(::tesseract::PSM_AUTO);
    return engine;
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::takeEngine(const EngineKey& key)
{
    {
        std::lock_guard lock(mutex_);
        if (failedEngines_.contains(key.id))
            return nullptr;
        // The one given back last: the others may go to the cap sooner.
        const auto kept = std::find_if(keptEngines_.rbegin(), keptEngines_.rend(),
                                       [&key](const KeptEngine& engine) { return engine.id == key.id; });
        if (kept != keptEngines_.rend()) {
            std::unique_ptr<Engine> engine = std::move(kept->engine);
            keptEngines_.erase(std::next(kept).base());
            return engine;
        }
        ++enginesMade_[key.id];
    }
    return newEngine(key, false);
}

std::unique_ptr<TesseractRecognizer::Engine> TesseractRecognizer::newEngine(const EngineKey& key, bool keepIt)
{
    std::unique_ptr<Engine> engine = makeEngine(key);
    std::vector<std::unique_ptr<Engine>> ending;
    {
        std::lock_guard lock(mutex_);
        if (!engine) {
            --enginesMade_[key.id];
            failedEngines_.append(key.id);
            return nullptr;
        }
        ++engineCount_;
        if (!keepIt)
            return engine;
        ending = keep(key.id, std::move(engine));
    }
    quietChanged_.notify_all();
    return nullptr;
}

void TesseractRecognizer::giveBack(const QString& id, std::unique_ptr<Engine> engine)
{
    std::vector<std::unique_ptr<Engine>> ending;
    {
        std::lock_guard lock(mutex_);
        ending = keep(id, std::move(engine));
    }
    quietChanged_.notify_all();
}

std::vector<std::unique_ptr<TesseractRecognizer::Engine>> TesseractRecognizer::keep(const QString& id,
                                                                                    std::unique_ptr<Engine> engine)
{
    lastUse_ = std::chrono::steady_clock::now();
    keptEngines_.push_back({id, std::move(engine)});
    std::vector<std::unique_ptr<Engine>> ending;
    while (keptEngines_.size() > size_t(maxKeptEngines)) {
        --enginesMade_[keptEngines_.front().id];
        --engineCount_;
        ending.push_back(std::move(keptEngines_.front().engine));
        keptEngines_.erase(keptEngines_.begin());
    }
    return ending;
}

void TesseractRecognizer::releaseWhenQuiet()
{
    std::unique_lock lock(mutex_);
    while (!ending_) {
        const bool quiet = readingsRunning_ == 0 && queue_.isEmpty() && !preparing_;
        if (keptEngines_.empty() || !quiet) {
            quietChanged_.wait(lock);
            continue;
        }
        const auto due = lastUse_ + quietTime_;
        if (std::chrono::steady_clock::now() < due) {
            quietChanged_.wait_until(lock, due);
            continue;
        }
        std::vector<KeptEngine> ending = std::exchange(keptEngines_, {});
        for (const KeptEngine& kept : ending)
            --enginesMade_[kept.id];
        engineCount_ -= int(ending.size());
        lock.unlock();
        ending.clear();
        // Tesseract keeps the dictionaries its engines loaded, for later engines, until told; and an engine's
        // models are many small blocks that the allocator keeps for the process, handed back to the system
        // only when asked.
        ::tesseract::TessBaseAPI::ClearPersistentCache();
        malloc_trim(0);
        lock.lock();
    }
}

void TesseractRecognizer::prepare(const QList<TextRecognitionOptions>& options)
{
    {
        std::lock_guard lock(mutex_);
        if (preparing_)
            return;
        preparing_ = true;
    }
    readers_.start([this, options] {
        for (const TextRecognitionOptions& option : options) {
            const std::optional<EngineKey> key = engineKey(option);
            if (!key)
                continue;
            {
                std::lock_guard lock(mutex_);
                if (enginesMade_[key->id] > 0 || failedEngines_.contains(key->id))
                    continue;
                ++enginesMade_[key->id];
            }
            newEngine(*key, true);
        }
        {
            std::lock_guard lock(mutex_);
            preparing_ = false;
            lastUse_ = std::chrono::steady_clock::now();
        }
        quietChanged_.notify_all();
    });
}

std::optional<QList<TextObservation>> TesseractRecognizer::recognizeText(const QImage& image,
                                                                         const TextRecognitionOptions& options,
                                                                         const ShouldStop& shouldStop)
{
    const std::optional<EngineKey> key = engineKey(options);
    if (!key || image.isNull())
        return std::nullopt;
    std::optional<QList<TextObservation>> observations = reading(image, *key, shouldStop);
    if (observations && options.minimumTextHeight) {
        observations->removeIf([minimum = double(*options.minimumTextHeight)](const TextObservation& observation) {
            return observation.boundingBox.height() < minimum;
        });
    }
    return observations;
}

std::optional<QList<TextObservation>> TesseractRecognizer::reading(const QImage& image, const EngineKey& key,
                                                                   const ShouldStop& shouldStop)
{
    const qint64 imageKey = image.cacheKey();
    const auto sameReading = [&](const std::shared_ptr<Reading>& reading) {
        return reading->imageKey == imageKey && reading->engineId == key.id;
    };
    auto mine = std::make_shared<Reading>(Reading{imageKey, key.id, false, {}});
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

    std::optional<QList<TextObservation>> observations = readInBands(image, key, shouldStop);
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

std::optional<QList<TextObservation>> TesseractRecognizer::readInBands(const QImage& image, const EngineKey& key,
                                                                       const ShouldStop& shouldStop)
{
    auto work = std::make_shared<BandWork>();
    work->rgb = image.convertToFormat(QImage::Format_RGB888);
    work->key = key;
    work->shouldStop = &shouldStop;
    const InkPixels ink(work->rgb);
    // Tesseract's models read dark text on a light ground. A line it reads unsure it reads again inverted,
    // which is nearly every line of text on a dark ground: a dark 9 px page took 2.4 s on one thread where
    // the same page inverted takes 1.5 s, with about as many errors (1.4 and 1.5 %).
    if (ink.groundIsDark())
        work->rgb.invertPixels();
    work->bands = ImageBands::split(ink, bandCount());
    work->results.resize(work->bands.size());
    queueBands(work);
    waitForBands(*work);
    if (work->done < work->bands.size())
        return std::nullopt;
    QList<TextObservation> observations;
    for (QList<TextObservation>& band : work->results)
        observations.append(std::move(band));
    return observations;
}

void TesseractRecognizer::queueBands(const std::shared_ptr<BandWork>& work)
{
    int starting = 0;
    {
        std::lock_guard lock(mutex_);
        for (qsizetype band = 0; band < work->bands.size(); ++band)
            queue_.push({work, band, work->bands[band].inkRuns});
        starting = std::max(0, std::min(int(queue_.size()), places_.maxThreadCount() - placesStarted_));
        placesStarted_ += starting;
    }
    for (int place = 0; place < starting; ++place)
        places_.start([this] { readQueuedBands(); });
}

void TesseractRecognizer::waitForBands(BandWork& work)
{
    const auto settled = [&work] { return work.abandoned || work.done == work.bands.size(); };
    while (true) {
        // Where a place stands free and the band that goes next is the caller's own, the caller reads it
        // there: the bands are read even when no place could be started (no thread to be had).
        if (const std::optional<qsizetype> band = takeFreePlace(work)) {
            readBand(work, *band);
            leavePlace();
            continue;
        }
        {
            std::unique_lock lock(work.mutex);
            if (work.changed.wait_for(lock, stopPoll, settled))
                break;
        }
        if (*work.shouldStop && (*work.shouldStop)()) {
            std::lock_guard lock(work.mutex);
            work.abandoned = true;
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        queue_.remove(&work);
    }
    // Bands taken from the queue but not begun see the work abandoned and leave it.
    std::unique_lock lock(work.mutex);
    work.abandoned = true;
    work.changed.wait(lock, [&work] { return work.underWay == 0; });
}

std::optional<qsizetype> TesseractRecognizer::takeFreePlace(BandWork& work)
{
    std::lock_guard lock(mutex_);
    if (readingsRunning_ >= places_.maxThreadCount())
        return std::nullopt;
    const std::optional<BandQueue<BandWork>::Entry> next = queue_.take(&work);
    if (!next)
        return std::nullopt;
    enterPlace();
    return next->band;
}

void TesseractRecognizer::enterPlace()
{
    ++readingsRunning_;
    maxReadingsRunning_ = std::max(maxReadingsRunning_, readingsRunning_);
}

void TesseractRecognizer::leavePlace()
{
    {
        std::lock_guard lock(mutex_);
        --readingsRunning_;
        lastUse_ = std::chrono::steady_clock::now();
    }
    quietChanged_.notify_all();
}

void TesseractRecognizer::readQueuedBands()
{
    std::optional<BandQueue<BandWork>::Entry> next;
    {
        std::lock_guard lock(mutex_);
        if (readingsRunning_ < places_.maxThreadCount())
            next = queue_.take();
        if (!next) {
            --placesStarted_;
            return;
        }
        enterPlace();
    }
    while (next) {
        readBand(*next->work, next->band);
        {
            std::lock_guard lock(mutex_);
            lastUse_ = std::chrono::steady_clock::now();
            // Straight on to the next band, the place kept, so that no caller waiting for a free place
            // takes it in between with a band that does not go next.
            next = queue_.take();
            if (!next) {
                --readingsRunning_;
                --placesStarted_;
            }
        }
        quietChanged_.notify_all();
    }
}

void TesseractRecognizer::readBand(BandWork& work, qsizetype band)
{
    {
        std::lock_guard lock(work.mutex);
        if (work.abandoned)
            return;
        ++work.underWay;
    }
    std::optional<QList<TextObservation>> observations;
    if (std::unique_ptr<Engine> engine = takeEngine(work.key)) {
        observations = read(*engine, work.rgb, work.bands[band].rect, *work.shouldStop);
        giveBack(work.key.id, std::move(engine));
    }
    {
        std::lock_guard lock(work.mutex);
        if (observations) {
            work.results[band] = std::move(*observations);
            ++work.done;
        } else {
            work.abandoned = true;
        }
        --work.underWay;
    }
    work.changed.notify_all();
}

std::optional<QList<TextObservation>> TesseractRecognizer::read(Engine& engine, const QImage& rgb, const QRect& band,
                                                                const ShouldStop& shouldStop)
{
    if (shouldStop && shouldStop())
        return std::nullopt;
#ifdef _OPENMP
    // No parallel region of this thread gets helper threads. The GNU runtime keeps this setting per thread
    // (OpenMP makes it one per device; it is the same on every thread that reads, so either way holds),
    // and it is the one control Tesseract's own thread counts do not override.
    omp_set_max_active_levels(0);
#endif
    ::tesseract::TessBaseAPI& api = engine.api;
    api.SetImage(rgb.constScanLine(band.top()), rgb.width(), band.height(), 3, int(rgb.bytesPerLine()));
    ::tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopRequested;
    monitor.cancel_this = const_cast<ShouldStop*>(&shouldStop);
    const bool failed = api.Recognize(&monitor) != 0;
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
            const QRect box(left, band.top() + top, right - left, bottom - top);
            observation.boundingBox = normalizedBox(box, rgb.size());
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
