// The HUD operations of the application delegate: counts and messages, the gate that silences the HUD
// while the program is not operational, and the Smart Fill error handlers.
#include "app/AppDelegate.h"

#include "app/hud/FeedbackWindow.h"
#include "app/system/PermissionManager.h"
#include "panel/CandidateWindow.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "settings/SmartAccountWindowController.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/model/SmartFillUXError.h"
#include "smartfill/SmartAIClientError.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

using platform::Log;

namespace {

using namespace std::chrono_literals;

// Counts and ordinary messages stay for 1.2 seconds. The Google Sheets message stays for 4, since
// it carries a button that the user needs time to read and press.
constexpr std::chrono::milliseconds shortDuration = 1200ms;
constexpr std::chrono::milliseconds connectionErrorDuration = 4000ms;
// The wait between a message and the window or page it leads to, so the message is seen first:
// opening at 500 ms leaves about 700 of its 1200 ms.
constexpr std::chrono::milliseconds followUpDelay = 500ms;

// showFeedbackUI() compares these by their whole text. A message worded even slightly differently
// at its call site is not recognised and stays silent while the program is not operational.
const QString permissionRemovedText = QStringLiteral("Permission removed. Restart Vendrigal.");
const QString accessibilityRequiredText = QStringLiteral("Accessibility Required");

// Runs `work` on the main thread after one turn of its event loop, from whichever thread calls.
void onMainQueue(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The queued call only carries the work to the main thread. There it still goes through
        // the scheduler, so it takes the same zero-delay step as work posted from the main thread
        // itself.
        QMetaObject::invokeMethod(
            app, [work = std::move(work)] { platform::scheduler().after(0ms, work); }, Qt::QueuedConnection);
        return;
    }
    platform::scheduler().after(0ms, std::move(work));
}

// The upgrade address of a subscription answer, when it is one the program may open.
std::optional<QUrl> upgradeAddress(const SmartAIClientError& error)
{
    if (!error.upgradeURL())
        return std::nullopt;
    // Strict parsing leaves a malformed address invalid, where Qt's default mode would try to
    // repair it.
    const QUrl url(*error.upgradeURL(), QUrl::StrictMode);
    if (!platform::Workspace::isOpenable(url))
        return std::nullopt;
    return url;
}

} // namespace

// A count without a style becomes queue here. A message without one is passed on as it is, and its
// text then decides.
void AppDelegate::showFeedback(int count, std::optional<FeedbackStyle> style, QScreen* screen)
{
    showFeedbackUI(count, std::nullopt, style.value_or(FeedbackStyle::queue), screen, shortDuration, std::nullopt,
                   nullptr);
}

void AppDelegate::showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style, QScreen* screen)
{
    showFeedbackUI(std::nullopt, message, style, screen, shortDuration, std::nullopt, nullptr);
}

// Picks a style from the wording: "Format Failed" contains "Format" and gives smart, while "Signed
// Out" contains no marker and gives queue. No message at all, as for a count, also gives queue.
FeedbackStyle AppDelegate::feedbackStyle(const std::optional<QString>& message, std::optional<int>)
{
    if (!message)
        return FeedbackStyle::queue;
    // Matched as case-sensitive substrings of the displayed text, so rewording a message can
    // change its style unless the caller passes one.
    static const char* const smartMarkers[] = {"Smart",          "Format",         "Bridge:",    "Nothing to Fill",
                                               "Sheet Context", "Select a Sheet", "No Preview", "Accessibility Required"};
    for (const char* marker : smartMarkers) {
        if (message->contains(QLatin1String(marker), Qt::CaseSensitive))
            return FeedbackStyle::smart;
    }
    return FeedbackStyle::queue;
}

// Settles the style and the permission exception at once, then leaves all window work to the main
// queue, so it may be called from other threads. One window is reused for successive feedback.
void AppDelegate::showFeedbackUI(std::optional<int> count, std::optional<QString> message,
                                 std::optional<FeedbackStyle> style, QScreen* screen,
                                 std::chrono::milliseconds duration, std::optional<QString> actionTitle,
                                 std::function<void()> action)
{
    const bool isPermissionMessage = message && (*message == permissionRemovedText || *message == accessibilityRequiredText);
    const FeedbackStyle resolvedStyle = style.value_or(feedbackStyle(message, count));
    QPointer<AppDelegate> weak(this);
    // The delegate and the screen may both disappear before the queued work runs, so neither is
    // held by a plain pointer.
    QPointer<QScreen> preferredScreen(screen);

    onMainQueue([=] {
        if (!weak)
            return;
        // While not operational only the two permission messages get through.
        if (!isPermissionMessage && !PermissionManager::shared().isOperational)
            return;
        // The previous feedback's timer would hide the new one too early: for a message shown 1000
        // ms after another, only 200 ms would be left.
        if (weak->feedbackCloseWorkItem)
            platform::scheduler().cancel(*weak->feedbackCloseWorkItem);

        // When both are given, the message wins over the count.
        if (weak->feedbackWindow) {
            if (message)
                weak->feedbackWindow->updateContent(*message, resolvedStyle, preferredScreen, actionTitle, action);
            else if (count)
                weak->feedbackWindow->updateContent(*count, resolvedStyle, preferredScreen);
        } else {
            auto* window = new FeedbackWindow(message, count, resolvedStyle, preferredScreen, actionTitle, action);
            // The delegate owns the window; it goes with the delegate.
            QObject::connect(weak.data(), &QObject::destroyed, window, &QObject::deleteLater);
            weak->feedbackWindow = window;
        }

        FeedbackWindow* window = weak->feedbackWindow;
        // A reused window may have been hidden by its timer, so it is made opaque, shown and
        // raised every time.
        window->setWindowOpacity(1.0);
        window->show();
        window->raise();

        QPointer<FeedbackWindow> hideTarget(window);
        // The timer only hides the window; the object stays for the next feedback to update.
        weak->feedbackCloseWorkItem = platform::scheduler().after(duration, [hideTarget] {
            if (hideTarget)
                hideTarget->hide();
        });
    });
}

void AppDelegate::closeFeedbackWindow()
{
    if (feedbackCloseWorkItem)
        platform::scheduler().cancel(*feedbackCloseWorkItem);
    if (feedbackWindow) {
        feedbackWindow->hide();
        // Later, not now: this may run inside one of the window's own event handlers.
        feedbackWindow->deleteLater();
    }
    // Cleared at once, so the next feedback makes a new window instead of updating the one that
    // waits for deletion.
    feedbackWindow = nullptr;
}

void AppDelegate::showSmartFillUXError(const SmartFillUXError& error)
{
    switch (error.kind()) {
    // Both kinds get the same message and button. The text contains none of the markers in
    // feedbackStyle(), so the smart style has to be passed explicitly.
    case SmartFillUXError::Kind::sheetContextRequired:
    case SmartFillUXError::Kind::selectSheetCellFirst: {
        QPointer<AppDelegate> weak(this);
        showFeedbackUI(std::nullopt, QStringLiteral("Google Sheets is not connected"), FeedbackStyle::smart, nullptr,
                       connectionErrorDuration, QStringLiteral("Connect Google Sheets"), [weak] {
                           if (!weak)
                               return;
                           // Pressing the button hides the window right away, so the pending timer
                           // is cancelled instead of running out its 4000 ms.
                           if (weak->feedbackCloseWorkItem)
                               platform::scheduler().cancel(*weak->feedbackCloseWorkItem);
                           if (weak->feedbackWindow)
                               weak->feedbackWindow->hide();
                           GoogleSheetsBridgeInstaller::openInstallPage();
                       });
        return;
    }
    case SmartFillUXError::Kind::noPreviewItems:
        showFeedbackMessage(QStringLiteral("No Preview Items"), FeedbackStyle::smart);
        return;
    case SmartFillUXError::Kind::invalidPreviewItems:
        showFeedbackMessage(QStringLiteral("Smart Fill Failed"), FeedbackStyle::smart);
        return;
    }
}

// Unlike a format error, a preview error also ends auto-fill, before its message appears.
void AppDelegate::handlePreviewError(std::exception_ptr error)
{
    candidateWindow->stopAutoFill(false);
    showSmartFillError(error, QStringLiteral("Smart Fill Failed"));
}

void AppDelegate::handleFormatError(std::exception_ptr error)
{
    showSmartFillError(error, QStringLiteral("Format Failed"));
}

// Rethrows the stored exception to sort it by type, logs it and shows a message. `error` must hold
// an exception, as std::rethrow_exception() requires; `fallback` is the text for failures without
// a message of their own.
void AppDelegate::showSmartFillError(std::exception_ptr error, const QString& fallback)
{
    const auto showAccountWindowLater = [] {
        platform::scheduler().after(followUpDelay, [] { SmartAccountWindowController::shared().showWindow(); });
    };
    try {
        std::rethrow_exception(error);
    } catch (const SmartFillUXError& uxError) {
        Log::line(QStringLiteral("Smart Fill Failed: ") + uxError.description());
        showSmartFillUXError(uxError);
    } catch (const SmartAIClientError& clientError) {
        Log::line(QStringLiteral("Smart Fill Failed: ") + clientError.description());
        switch (clientError.kind()) {
        case SmartAIClientError::Kind::authRequired:
            // No style is passed: "Smart" in the text makes feedbackStyle() choose smart.
            showFeedbackMessage(QStringLiteral("Smart Auth Required"));
            showAccountWindowLater();
            break;
        case SmartAIClientError::Kind::subscriptionRequired:
            // With an address that may be opened the user is led to the upgrade page, otherwise to
            // the account window.
            if (const auto url = upgradeAddress(clientError)) {
                showFeedbackMessage(QStringLiteral("Upgrade to Smart Veltra"));
                // The address is copied into the closure, because `url` no longer exists when the
                // timer fires.
                platform::scheduler().after(followUpDelay, [url = *url] { platform::workspace().open(url); });
            } else {
                showFeedbackMessage(QStringLiteral("Smart Subscription Required"));
                showAccountWindowLater();
            }
            break;
        // These kinds share the caller's fallback text; the details are found only in the log line
        // above.
        case SmartAIClientError::Kind::proxyStatus:
        case SmartAIClientError::Kind::invalidHTTPResponse:
        case SmartAIClientError::Kind::missingMessageContent:
        case SmartAIClientError::Kind::invalidMessageEncoding:
            showFeedbackMessage(fallback);
            break;
        }
    } catch (const std::exception& other) {
        Log::line(QStringLiteral("Smart Fill Failed: ") + QString::fromUtf8(other.what()));
        showFeedbackMessage(fallback);
    } catch (...) {
        // What lands here is not a std::exception, so it has no text to log.
        Log::line(QStringLiteral("Smart Fill Failed: unknown error"));
        showFeedbackMessage(fallback);
    }
}
