/*
 * Turns calls for a count, a message or a progress note into the content of a single feedback
 * window. The show methods differ in what they fill in and meet in present(), which settles the
 * style on the calling thread and queues the rest to the main thread. There the permission gate is
 * checked, the pending hide is cancelled, the window is made or updated, and a new hide is
 * scheduled if a duration was given. shownProgress_ records which progress message is up, so
 * withdrawProgress() can tell whether later content has replaced it.
 */
#include "hud/HudPresenter.h"

#include "hud/FeedbackWindow.h"
#include "system/PermissionManager.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QThread>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds shortDuration = 1200ms;

// present() compares the whole message with these two texts, so a caller has to pass exactly this
// wording to get past the gate while the program is not operational.
const QString permissionRemovedText = QStringLiteral("Permission removed. Restart Vendrigal.");
const QString accessibilityRequiredText = QStringLiteral("Accessibility Required");

// Runs `work` on the main thread after one turn of its event loop, from whichever thread calls.
void onMainQueue(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // From another thread the work is first posted to the application's thread, so that the
    // scheduler is entered from there. On the main thread, or with no application object, it goes
    // to the scheduler directly.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [work = std::move(work)] { platform::scheduler().after(0ms, work); }, Qt::QueuedConnection);
        return;
    }
    platform::scheduler().after(0ms, std::move(work));
}

} // namespace

HudPresenter::HudPresenter(const PermissionManager& permissions)
    : permissions_(permissions)
{
}

void HudPresenter::showFeedback(int count, std::optional<FeedbackStyle> style, QScreen* screen)
{
    showFeedbackUI(count, std::nullopt, style.value_or(FeedbackStyle::queue), screen, shortDuration, std::nullopt,
                   nullptr);
}

void HudPresenter::showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style, QScreen* screen)
{
    showFeedbackUI(std::nullopt, message, style, screen, shortDuration, std::nullopt, nullptr);
}

FeedbackStyle HudPresenter::feedbackStyle(const std::optional<QString>& message, std::optional<int>)
{
    if (!message)
        return FeedbackStyle::queue;
    static const char* const smartMarkers[] = {"Smart",          "Format",         "Bridge:",    "Nothing to Fill",
                                               "Sheet Context", "Select a Sheet", "No Preview", "Accessibility Required"};
    // A marker counts anywhere in the text, with matching case: "Smart Fill done" gives smart,
    // "smart fill done" gives queue.
    for (const char* marker : smartMarkers) {
        if (message->contains(QLatin1String(marker), Qt::CaseSensitive))
            return FeedbackStyle::smart;
    }
    return FeedbackStyle::queue;
}

void HudPresenter::showFeedbackUI(std::optional<int> count, std::optional<QString> message,
                                  std::optional<FeedbackStyle> style, QScreen* screen,
                                  std::chrono::milliseconds duration, std::optional<QString> actionTitle,
                                  std::function<void()> action)
{
    present(count, std::move(message), style, screen, duration, std::move(actionTitle), std::move(action),
            std::nullopt);
}

quint64 HudPresenter::showProgressMessage(const QString& message, std::optional<FeedbackStyle> style, QScreen* screen)
{
    // The atomic increment gives each call its own number, starting at 1, even from several
    // threads. The number is returned also when the gate drops the message; withdrawing it then
    // matches nothing.
    const quint64 id = ++lastProgress_;
    present(std::nullopt, message, style, screen, std::nullopt, std::nullopt, nullptr, id);
    return id;
}

void HudPresenter::withdrawProgress(quint64 id)
{
    QPointer<HudPresenter> weak(this);
    // After every call made before it, so that content shown by then has replaced the progress.
    onMainQueue([weak, id] {
        if (weak && weak->shownProgress_ == id) {
            weak->shownProgress_.reset();
            weak->hide();
        }
    });
}

void HudPresenter::present(std::optional<int> count, std::optional<QString> message,
                           std::optional<FeedbackStyle> style, QScreen* screen,
                           std::optional<std::chrono::milliseconds> duration, std::optional<QString> actionTitle,
                           std::function<void()> action, std::optional<quint64> progress)
{
    const bool isPermissionMessage = message && (*message == permissionRemovedText || *message == accessibilityRequiredText);
    const FeedbackStyle resolvedStyle = style.value_or(feedbackStyle(message, count));
    // Presenter and screen may both be gone when the queued work runs, so it holds guarded
    // pointers and reaches the presenter through `weak` alone.
    QPointer<HudPresenter> weak(this);
    QPointer<QScreen> preferredScreen(screen);

    onMainQueue([=] {
        if (!weak)
            return;
        // While not operational only the two permission messages get through.
        if (!isPermissionMessage && !weak->permissions_.isOperational())
            return;
        // Without this the previous message's hide would cut the new one short: shown 1000 ms
        // after a 1200 ms message, it would vanish after 200 ms.
        if (weak->feedbackCloseWorkItem)
            platform::scheduler().cancel(*weak->feedbackCloseWorkItem);
        // Ordinary content stores an empty value here, which is what makes a later
        // withdrawProgress() leave it alone.
        weak->shownProgress_ = progress;

        if (weak->feedbackWindow) {
            if (message)
                weak->feedbackWindow->updateContent(*message, resolvedStyle, preferredScreen, actionTitle, action);
            else if (count)
                weak->feedbackWindow->updateContent(*count, resolvedStyle, preferredScreen);
        } else {
            auto* window = new FeedbackWindow(weak->permissions_, message, count, resolvedStyle, preferredScreen,
                                              actionTitle, action);
            // The presenter owns the window; it goes with the presenter.
            QObject::connect(weak.data(), &QObject::destroyed, window, &QObject::deleteLater);
            weak->feedbackWindow = window;
        }

        FeedbackWindow* window = weak->feedbackWindow;
        window->setWindowOpacity(1.0);
        window->show();
        window->raise();

        if (!duration)
            return;
        QPointer<FeedbackWindow> hideTarget(window);
        weak->feedbackCloseWorkItem = platform::scheduler().after(*duration, [hideTarget] {
            if (hideTarget)
                hideTarget->hide();
        });
    });
}

void HudPresenter::hide()
{
    if (feedbackCloseWorkItem)
        platform::scheduler().cancel(*feedbackCloseWorkItem);
    if (feedbackWindow)
        feedbackWindow->hide();
}

void HudPresenter::close()
{
    hide();
    if (feedbackWindow) {
        // Later, not now: this may run inside one of the window's own event handlers.
        feedbackWindow->deleteLater();
    }
    // deleteLater() leaves the object alive for now, so the pointer is cleared by hand; otherwise
    // a message arriving before the deletion would go into the window about to disappear.
    feedbackWindow = nullptr;
}

FeedbackWindow* HudPresenter::window() const
{
    return feedbackWindow;
}
