/*
 * Runs each snip as a detached coroutine on the main thread: the capture tool writes a PNG, a
 * worker loads and deletes it, another worker reads its text, and the result goes to the history
 * or the Smart Source store. After a wait, the coroutines use a weak pointer to learn whether the
 * manager still exists, then the cancel flag or the session identifier to learn whether the snip
 * still counts. The capturing flag falls once the image is loaded, so a new snip can start while
 * an older one is still being read; the renewed identifier then keeps the older result from being
 * delivered.
 */
#include "snip/SnipManager.h"

#include "common/Coroutines.h"
#include "hud/HudPresenter.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ScreenHelper.h"
#include "platform/runtime/Log.h"
#include "platform/Desktop.h"
#include "platform/RegionCapture.h"
#include "platform/TextRecognizer.h"
#include "snip/OCRImageVariants.h"
#include "snip/OCRPipeline.h"
#include "sources/SmartSourceBuilder.h"
#include "sources/SmartSourceManager.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <coroutine>
#include <mutex>

using platform::Log;

namespace {

using namespace std::chrono_literals;

const QString noTextDetected = QStringLiteral("No text detected");
const QString readingText = QStringLiteral("Reading text…");
// A snip that has not delivered by then shows that it is still reading.
constexpr auto progressDelay = 1000ms;
const QString noSmartSource = QStringLiteral("No Smart Source");
const QString smartCaptureTag = QStringLiteral("[SnipSmartCapture] ");

// How the capture tool ended: its exit status, or why it could not be started.
struct ToolEnd {
    // Starts as a failure, so that an end without an exit status is not taken for success, which
    // is 0.
    int status = -1;
    std::optional<QString> launchError;
};

QString uuidText(const QUuid& id)
{
    // Without braces the text can go straight into a file name.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// A snip's wait for its capture tool: ended once, by the tool's report or by the manager's end.
struct SnipManager::ToolWait {
    ToolEnd end;
    // Whether the tool's report came.
    bool reported = false;
    bool ended = false;
    std::coroutine_handle<> waiting;

    void finish()
    {
        if (ended)
            return;
        ended = true;
        // The handle is taken out before the resume, because the snip may run to its end inside
        // this call. A second call finds `ended` set and does nothing.
        if (std::coroutine_handle<> handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

// Suspends a snip until its capture tool has ended. The tool's report resumes it on a later turn of the
// main loop, never from inside the call that started the tool.
class SnipManager::ToolEndAwaiter {
public:
    ToolEndAwaiter(platform::RegionCaptureProcess& process, std::shared_ptr<ToolWait> wait)
        : process_(process)
        , wait_(std::move(wait))
    {
    }
    // The wait has to suspend, since the tool is started only in await_suspend().
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The handle must be in place before the tool starts, as its report may follow at once.
        wait_->waiting = handle;
        // The callbacks hold the wait weakly, so a report that arrives after the snip is over
        // finds nothing and is dropped.
        const std::weak_ptr<ToolWait> wait = wait_;
        process_.start(
            [wait](int status) {
                if (const auto open = wait.lock())
                    open->end.status = status, open->reported = true;
                finishLater(wait);
            },
            [wait](const QString& reason) {
                if (const auto open = wait.lock())
                    open->end.launchError = reason, open->reported = true;
                finishLater(wait);
            });
    }
    // Nothing when the wait was ended by the manager's end.
    std::optional<ToolEnd> await_resume() const
    {
        return wait_->reported ? std::optional(wait_->end) : std::nullopt;
    }

private:
    static void finishLater(std::weak_ptr<ToolWait> wait)
    {
        // Resuming straight from the callback could destroy the process object, which lives in the
        // snip's coroutine, while that object is still calling. Queuing the resume lets the
        // callback return first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [wait] {
                    if (const auto open = wait.lock())
                        open->finish();
                },
                Qt::QueuedConnection);
    }

    platform::RegionCaptureProcess& process_;
    std::shared_ptr<ToolWait> wait_;
};

// The identifier of the current snip, read by the recognition worker while the main thread renews it.
struct SnipManager::Session {
    QUuid current() const
    {
        std::lock_guard lock(mutex);
        return id;
    }
    bool matches(const QUuid& other) const { return current() == other; }
    QUuid renew()
    {
        std::lock_guard lock(mutex);
        id = QUuid::createUuid();
        return id;
    }

    // Not recursive: renew() returns `id` directly because a call to current() under its own lock
    // would deadlock.
    mutable std::mutex mutex;
    QUuid id = QUuid::createUuid();
};

// One snip's run from capture to delivery; cancelling it stops every later stage.
struct SnipManager::SnipTask {
    // Atomic because the main thread sets it while the recognition worker reads it.
    std::atomic<bool> cancelled = false;
};

SnipManager::SnipManager(HistoryManager& history, SmartSourceServices sources, const PermissionManager& permissions)
    : history_(history)
    , sources_(std::move(sources))
    , permissions_(permissions)
    , session_(std::make_shared<Session>())
    , recognitions_(std::make_unique<QThreadPool>())
{
    // A superseded snip's recognition ends soon after the next one begins; a third waits for it.
    recognitions_->setMaxThreadCount(2);
}

// A snip still waiting for its tool ends here: it finds its manager gone, and the tool is stopped with the
// end of its process object.
SnipManager::~SnipManager()
{
    // Must come first: the snips resumed below test this pointer and then return without touching
    // the manager's members.
    lifetime_.reset();
    // Stops every recognition under way; the pool's end waits for them.
    session_->renew();
    // The list is moved out before the loop, since each finish() resumes a snip right here. That
    // snip removes its capture file and ends.
    for (const std::weak_ptr<ToolWait>& wait : std::exchange(toolWaits_, {}))
        if (const std::shared_ptr<ToolWait> open = wait.lock())
            open->finish();
}

QUuid SnipManager::sessionID() const
{
    return session_->current();
}

bool SnipManager::isRecognizing() const
{
    // A recognition still queued needs no separate test: it waits only while both threads are
    // busy.
    return recognitions_->activeThreadCount() > 0;
}

QString SnipManager::captureDirectory()
{
    // The folder is stored only once it is valid, so a failed attempt is repeated at the next
    // call. QTemporaryDir deletes the folder when the manager ends.
    if (!captureDirectory_) {
        // QTemporaryDir makes the folder readable and writable by its owner only.
        auto directory =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vendrigal-snips-XXXXXX"));
        if (!directory->isValid())
            return QString();
        captureDirectory_ = std::move(directory);
    }
    return captureDirectory_->path();
}

void SnipManager::setHud(HudPresenter* hud)
{
    hud_ = hud;
}

void SnipManager::setSnipping(bool snipping)
{
    if (isSnipping_ == snipping)
        return;
    isSnipping_ = snipping;
    Q_EMIT snippingChanged(snipping);
}

void SnipManager::start(SnipDestination destination)
{
    if (isSnipping_ || !permissions_.isOperational())
        return;
    // Raised before the capture begins, so that a second start() returns at the check above. A
    // path that gives up has to lower it again, as the one without a screen does through
    // cleanup().
    setSnipping(true);
    const std::optional<QPointer<QScreen>> screen = resolveFeedbackScreen();
    if (!screen) {
        cleanup(true);
        return;
    }
    startSystemInteractiveCapture(*screen, destination);
}

void SnipManager::cancel()
{
    cleanup(true);
}

void SnipManager::cleanup(bool invalidateSession)
{
    // With false only the capturing flag falls; the task, the tool and the identifier stay as they
    // are.
    if (invalidateSession) {
        Log::line(QStringLiteral("[SnipManager] Invalidating session ") + uuidText(session_->current()));
        // The suspended snip resumes later, on the tool's report, and must then find itself
        // cancelled.
        if (activeTask_)
            activeTask_->cancelled = true;
        activeTask_.reset();
        if (activeCaptureProcess_)
            activeCaptureProcess_->terminate();
        // Only the borrowed pointer is dropped. The process object stays with the suspended snip
        // until that snip ends.
        activeCaptureProcess_ = nullptr;
        session_->renew();
    }
    setSnipping(false);
}

std::optional<QPointer<QScreen>> SnipManager::resolveFeedbackScreen()
{
    // The mouse's screen is preferred, then the main or first one; nothing is returned when
    // neither lookup finds a screen. If the screen is removed during the snip, the QPointer turns
    // null instead of dangling.
    std::optional<platform::ScreenInfo> screen = ScreenHelper::resolveMouseScreen();
    if (!screen)
        screen = ScreenHelper::mainOrFirstScreen();
    if (!screen)
        return std::nullopt;
    return screen->screen;
}

void SnipManager::startSystemInteractiveCapture(QPointer<QScreen> feedbackScreen, SnipDestination destination)
{
    const QUuid id = session_->renew();
    // The recogniser loads its engines while the user draws the region.
    if (const std::shared_ptr<platform::TextRecognizer> recognizer = platform::textRecognizer())
        OCRPipeline::prepare(*recognizer);
    // An earlier snip still recognising is not cancelled: its identifier no longer matches.
    activeTask_ = std::make_shared<SnipTask>();
    startDetached(runSnip(activeTask_, id, feedbackScreen, destination), QStringLiteral("SnipManager"));
}

QCoro::Task<> SnipManager::runSnip(std::shared_ptr<SnipTask> task, QUuid id, QPointer<QScreen> screen,
                                   SnipDestination destination)
{
    // Taken before the first wait, because afterwards `this` may no longer exist and only a local
    // can tell.
    const std::weak_ptr<int> alive = lifetime_;
    const CaptureResult captured = co_await captureImageWithSystemSelection(task, id);
    if (alive.expired())
        co_return;

    if (const QImage* image = std::get_if<QImage>(&captured)) {
        // A cancel during the load leaves without reset(): cleanup() has already restored the idle
        // state, and a newer snip may be using it.
        if (task->cancelled || !session_->matches(id))
            co_return;
        activeCaptureProcess_ = nullptr;
        // `activeTask_` stays set, so cancel() still reaches the recognition that follows.
        setSnipping(false);
        co_await performOCR(*image, task, id, screen, destination);
        co_return;
    }
    const SnipCaptureError* error = std::get_if<SnipCaptureError>(&captured);
    // After cancel() the identifier no longer matches and reset() does nothing. When the tool
    // ended by itself with a non-zero status, the identifier still matches and reset() brings the
    // manager back to idle.
    if (error && error->kind() == SnipCaptureError::Kind::cancelled) {
        reset(id);
        co_return;
    }
    if (task->cancelled || !session_->matches(id))
        co_return;
    // An empty capture, a failed launch and a failed read all show this one message; the system's
    // own text is not shown.
    showNoTextDetected(screen);
    reset(id);
}

QCoro::Task<SnipManager::CaptureResult> SnipManager::captureImageWithSystemSelection(std::shared_ptr<SnipTask> task,
                                                                                     QUuid id)
{
    const std::weak_ptr<int> alive = lifetime_;
    const QString directory = captureDirectory();
    if (directory.isEmpty())
        co_return QStringLiteral("The private folder for captures cannot be made");
    // A fresh identifier per capture keeps the files of overlapping snips apart in the common
    // folder.
    const QString path = directory + QStringLiteral("/vendrigal-snip-") + uuidText(QUuid::createUuid())
        + QStringLiteral(".png");
    // The tool may have written its file before the snip was dropped, so each cancelled end
    // removes it. QFile::remove() merely returns false when there is none.
    const auto cancelled = [&path] {
        QFile::remove(path);
        return CaptureResult(SnipCaptureError(SnipCaptureError::Kind::cancelled));
    };

    std::unique_ptr<platform::RegionCaptureProcess> process = platform::regionCapture().prepare(path);
    // Lent to cleanup(), which may terminate the tool. This coroutine owns the object, so the
    // pointer has to be cleared before the object goes while the manager still exists.
    activeCaptureProcess_ = process.get();
    // A cancel that came while the tool was being prepared must not leave it running unseen.
    if (task->cancelled || !session_->matches(id)) {
        if (activeCaptureProcess_ == process.get())
            activeCaptureProcess_ = nullptr;
        co_return cancelled();
    }
    const auto wait = std::make_shared<ToolWait>();
    // Drops the entries of finished snips, so that the list does not grow with every capture.
    std::erase_if(toolWaits_, [](const std::weak_ptr<ToolWait>& old) { return old.expired(); });
    toolWaits_.push_back(wait);
    ToolEndAwaiter toolEnd(*process, wait);
    const std::optional<ToolEnd> ended = co_await toolEnd;
    // Both tests are needed. The destructor can resume this wait after a report has come but
    // before its queued resume has run; `ended` then holds a value although the manager is going.
    if (alive.expired() || !ended)
        co_return cancelled();
    const ToolEnd& end = *ended;
    // A newer snip may have put its own tool here, and that one must stay reachable for cancel().
    if (activeCaptureProcess_ == process.get())
        activeCaptureProcess_ = nullptr;
    if (end.launchError) {
        QFile::remove(path);
        co_return *end.launchError;
    }
    // A non-zero status counts as a cancelled capture and shows no message. Status 0 without a
    // file passes here and becomes emptyCapture in loadCapturedImage().
    if (task->cancelled || !session_->matches(id) || end.status != 0)
        co_return cancelled();
    // The worker gets a static function and its own copy of the path, so the load does not depend
    // on the manager.
    QFuture<CaptureResult> loading = QtConcurrent::run(&SnipManager::loadCapturedImage, path);
    co_return co_await loading;
}

SnipManager::CaptureResult SnipManager::loadCapturedImage(const QString& path)
{
    // Declared before the QFile, so that on each return the file is closed first and removed
    // afterwards.
    const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
    if (!imageFileHasContent(path))
        return SnipCaptureError(SnipCaptureError::Kind::emptyCapture);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray data = file.readAll();
    // readAll() cannot report a failure by its result, which may just be short or empty, so the
    // error is asked for separately.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    const QImage image = QImage::fromData(data);
    // Data that cannot be decoded as an image is treated like an empty file.
    if (image.isNull())
        return SnipCaptureError(SnipCaptureError::Kind::emptyCapture);
    std::variant<QImage, SnipCaptureError> copy = OCRImageVariants::materializedImageCopy(image);
    if (SnipCaptureError* error = std::get_if<SnipCaptureError>(&copy))
        return *error;
    return std::get<QImage>(std::move(copy));
}

bool SnipManager::imageFileHasContent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

void SnipManager::reset(const QUuid& id)
{
    // An older snip that ends late must not clear the task, the tool or the flag of a newer one.
    if (!session_->matches(id))
        return;
    activeCaptureProcess_ = nullptr;
    activeTask_.reset();
    setSnipping(false);
    session_->renew();
}

QCoro::Task<> SnipManager::performOCR(QImage image, std::shared_ptr<SnipTask> task, QUuid id,
                                      QPointer<QScreen> screen, SnipDestination destination)
{
    const std::weak_ptr<int> alive = lifetime_;
    const std::shared_ptr<platform::TextRecognizer> recognizer = platform::textRecognizer();
    const std::shared_ptr<Session> session = session_;
    // Called on the recognition worker as well as by the timer. It shares ownership of the session
    // and the task and holds no `this`, so it stays usable after the manager has gone.
    const OCRPipeline::IsCurrent isCurrent = [session, task, id] { return !task->cancelled && session->matches(id); };
    // Shared with the timer below; it holds a value only once the progress message has been shown.
    const auto progress = std::make_shared<std::optional<quint64>>();
    // A reading that takes 400 ms cancels this timer before it fires; one of 3000 ms has its
    // message up for about the last 2000 ms.
    const platform::Scheduler::TaskId progressTimer = platform::scheduler().after(
        progressDelay, [this, alive, isCurrent, progress, screen, destination] {
            // The lifetime is tested first because `hud_` is a member. The timer is not cancelled
            // when the manager ends, so it may still fire after that.
            if (!alive.expired() && isCurrent() && hud_)
                *progress = hud_->showProgressMessage(readingText, feedbackStyle(destination), screen);
        });
    // Named first: see common/Coroutines.h on lambdas inside co_await.
    QFuture<OCRPipeline::Outcome> recognition = QtConcurrent::run(
        recognitions_.get(), [recognizer, isCurrent, image] { return OCRPipeline(recognizer, isCurrent).run(image); });
    const OCRPipeline::Outcome outcome = co_await recognition;
    if (alive.expired())
        co_return;
    platform::scheduler().cancel(progressTimer);
    // A cancelled or superseded snip delivers nothing and does not report missing text either, but
    // its progress message is still withdrawn below.
    if (!outcome.abandoned && session_->matches(id)) {
        if (outcome.best && !outcome.best->cleanedText.isEmpty())
            deliver(outcome.best->cleanedText, destination, screen);
        else
            showNoTextDetected(screen);
    }
    // What the delivery showed has replaced it; otherwise it goes.
    if (*progress && hud_)
        hud_->withdrawProgress(**progress);
}

FeedbackStyle SnipManager::feedbackStyle(SnipDestination destination)
{
    return destination == SnipDestination::smartSource ? FeedbackStyle::smart : FeedbackStyle::queue;
}

void SnipManager::deliver(const QString& text, SnipDestination destination, QScreen* screen)
{
    switch (destination) {
    case SnipDestination::queue:
        history_.add(text, screen);
        break;
    case SnipDestination::smartSource:
        addToSmartSource(text, screen);
        break;
    }
}

void SnipManager::addToSmartSource(const QString& text, QScreen* screen)
{
    const QString normalized = SmartSourceManager::normalizeRawText(text);
    if (normalized.isEmpty()) {
        showNoSmartSource(screen);
        return;
    }
    // A text that is nothing but a URL is not stored as text: it becomes a placeholder whose
    // content is fetched later.
    if (const std::optional<QUrl> url = SmartSourceBuilder::standaloneURL(normalized)) {
        addURLPlaceholder(*url, screen);
        return;
    }
    const SmartSource source = SmartSourceBuilder::textSource(normalized);
    // When the store refuses the source, no title is requested and no count is shown.
    if (!sources_.store.add(source)) {
        showNoSmartSource(screen);
        return;
    }
    const int count = int(sources_.store.sources.size());
    Log::line(smartCaptureTag + QStringLiteral("Added SmartSource. Total count: ") + QString::number(count));
    if (sources_.requestTitle)
        sources_.requestTitle(source.id);
    showSmartSourceCount(screen);
}

void SnipManager::showSmartSourceCount(QScreen* screen)
{
    // The count is taken now, so sources added before the callback runs do not change the number
    // shown. The lambda keeps guarded pointers and no `this`, as the HUD, the screen or the
    // manager may be gone by then.
    sources_.store.afterSaved([hud = hud_, count = int(sources_.store.sources.size()), where = QPointer<QScreen>(screen)] {
        if (hud)
            hud->showFeedback(count, FeedbackStyle::smart, where);
    });
}

void SnipManager::addURLPlaceholder(const QUrl& url, QScreen* screen)
{
    Log::line(smartCaptureTag + QStringLiteral("Captured URL, saving placeholder and fetching content in background..."));
    const SmartSource placeholder = SmartSourceBuilder::urlPlaceholder(url);
    if (!sources_.store.add(placeholder)) {
        showNoSmartSource(screen);
        return;
    }
    showSmartSourceCount(screen);
    // Started only once the store has accepted the placeholder, whose id the fetch is given. The
    // count is already requested by then, so it does not wait for the network.
    startDetached(SmartSourceBuilder::fetchPlaceholderContent(sources_, url, placeholder.id, smartCaptureTag),
                  QStringLiteral("SmartSourceBuilder"));
}

void SnipManager::showNoTextDetected(QScreen* screen)
{
    // Being a QPointer, `hud_` is null when no HUD was set and also after the HUD has been
    // deleted.
    if (hud_)
        hud_->showFeedbackMessage(noTextDetected, std::nullopt, screen);
}

void SnipManager::showNoSmartSource(QScreen* screen)
{
    if (hud_)
        hud_->showFeedbackMessage(noSmartSource, std::nullopt, screen);
    platform::desktop().beep();
}
