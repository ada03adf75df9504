/*
 * Sorts a Smart Fill exception by its type and kind and shows the matching HUD message. Both
 * public handlers go through showSmartFillError() and differ only in the fallback text. Sign-in
 * and upgrade follow-ups run later on the scheduler, while the Google Sheets case offers a button
 * instead.
 */
#include "app/SmartFillErrorPresenter.h"

#include "common/DescribedError.h"
#include "hud/HudPresenter.h"
#include "platform/runtime/Log.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/model/SmartFillUXError.h"
#include "smartfill/SmartAIClientError.h"

#include <QUrl>

using platform::Log;

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds connectionErrorDuration = 4000ms;
// Counted from the moment the message is requested, so the message comes first and the window or
// page follows half a second later.
constexpr std::chrono::milliseconds followUpDelay = 500ms;

// The upgrade address of a subscription answer, when it is one the program may open.
std::optional<QUrl> upgradeAddress(const SmartAIClientError& error)
{
    if (!error.upgradeURL())
        return std::nullopt;
    // Strict parsing turns a malformed address into an invalid QUrl instead of repairing it.
    const QUrl url(*error.upgradeURL(), QUrl::StrictMode);
    if (!platform::Workspace::isOpenable(url))
        return std::nullopt;
    return url;
}

} // namespace

SmartFillErrorPresenter::SmartFillErrorPresenter(HudPresenter& hud, std::function<void()> showSignIn)
    : hud_(hud)
    , showSignIn_(std::move(showSignIn))
{
}

void SmartFillErrorPresenter::showSmartFillUXError(const SmartFillUXError& error)
{
    switch (error.kind()) {
    case SmartFillUXError::Kind::sheetContextRequired:
    case SmartFillUXError::Kind::selectSheetCellFirst: {
        // The button may be pressed after the HUD presenter is gone; the QPointer is null by then,
        // and the press does nothing.
        QPointer<HudPresenter> hud(&hud_);
        hud_.showFeedbackUI(std::nullopt, QStringLiteral("Google Sheets is not connected"), FeedbackStyle::smart,
                            nullptr, connectionErrorDuration, QStringLiteral("Connect Google Sheets"), [hud] {
                                if (!hud)
                                    return;
                                hud->hide();
                                GoogleSheetsBridgeInstaller::openInstallPage();
                            });
        return;
    }
    case SmartFillUXError::Kind::noPreviewItems:
        hud_.showFeedbackMessage(QStringLiteral("No Preview Items"), FeedbackStyle::smart);
        return;
    case SmartFillUXError::Kind::invalidPreviewItems:
        hud_.showFeedbackMessage(QStringLiteral("Smart Fill Failed"), FeedbackStyle::smart);
        return;
    }
}

void SmartFillErrorPresenter::handlePreviewError(std::exception_ptr error)
{
    showSmartFillError(error, QStringLiteral("Smart Fill Failed"));
}

void SmartFillErrorPresenter::handleFormatError(std::exception_ptr error)
{
    showSmartFillError(error, QStringLiteral("Format Failed"));
}

// The error must hold an exception, since std::rethrow_exception() does not accept a null pointer.
// The fallback is not used for a SmartFillUXError, which brings its own text even when formatting
// failed.
void SmartFillErrorPresenter::showSmartFillError(std::exception_ptr error, const QString& fallback)
{
    const auto showAccountWindowLater = [this] {
        // The callback is copied into the task, so the delayed step does not touch this presenter
        // and may run after its destruction. An empty callback is skipped.
        platform::scheduler().after(followUpDelay, [showSignIn = showSignIn_] {
            if (showSignIn)
                showSignIn();
        });
    };
    Log::line(QStringLiteral("Smart Fill Failed: ") + DescribedError::text(error));
    // Rethrowing is the way to get at the type behind an exception_ptr. The typed handlers stand
    // before the catch-all, which would otherwise take every error.
    try {
        std::rethrow_exception(error);
    } catch (const SmartFillUXError& uxError) {
        showSmartFillUXError(uxError);
    } catch (const SmartAIClientError& clientError) {
        switch (clientError.kind()) {
        case SmartAIClientError::Kind::authRequired:
            hud_.showFeedbackMessage(QStringLiteral("Smart Auth Required"));
            showAccountWindowLater();
            break;
        case SmartAIClientError::Kind::subscriptionRequired:
            // An answer with no address, or with one that Workspace refuses to open, is treated
            // like a missing sign-in: a message, then the account window.
            if (const auto url = upgradeAddress(clientError)) {
                hud_.showFeedbackMessage(QStringLiteral("Upgrade to Smart Veltra"));
                // The address is captured by value because the local optional is gone when the
                // task runs.
                platform::scheduler().after(followUpDelay, [url = *url] { platform::workspace().open(url); });
            } else {
                hud_.showFeedbackMessage(QStringLiteral("Smart Subscription Required"));
                showAccountWindowLater();
            }
            break;
        // These kinds offer the user no step to take, so they share the caller's general text.
        case SmartAIClientError::Kind::proxyStatus:
        case SmartAIClientError::Kind::invalidHTTPResponse:
        case SmartAIClientError::Kind::missingMessageContent:
        case SmartAIClientError::Kind::invalidMessageEncoding:
            hud_.showFeedbackMessage(fallback);
            break;
        }
    } catch (...) {
        hud_.showFeedbackMessage(fallback);
    }
}
