// Smart Source capture of the front application's selection: a marker on the clipboard, a simulated
// Ctrl+C, and the copied text stored as a text source, or as a URL source whose page is fetched in the
// background when the text is one web address.
#include "app/actions/ActionHandler.h"

#include "paste/PasteManager.h"
#include "system/PermissionManager.h"
#include "common/Coroutines.h"
#include "common/GraphemeText.h"
#include "platform/runtime/Log.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Scheduler.h"
#include "sources/SmartSourceBuilder.h"
#include "sources/SmartSourceManager.h"

using platform::Log;

namespace {

// Looks at the clipboard after the first one, 50 ms apart.
constexpr int maxClipboardLooks = 30;

const QString noSmartSource = QStringLiteral("No Smart Source");

QString markerText(const QUuid& token)
{
    return QStringLiteral("__VendrigalSmartCapture_") + token.toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral("__");
}

} // namespace

void ActionHandler::captureSmartSource()
{
    if (!permissions_.hasDesktopAccess())
        return;
    Capture capture = beginCapture();
    capture.earlierText = platform::clipboard().text();
    capture.marker = markerText(capture.token);
    Log::line(QStringLiteral("[SmartCapture] Started Smart Capture..."));
    platform::scheduler().after(startDelay(capture), [this, capture] { sendSmartCopy(capture); });
}

void ActionHandler::sendSmartCopy(const Capture& capture)
{
    if (!isCurrent(capture) || !permissions_.isOperational() || !permissions_.hasDesktopAccess())
        return;
    // With the marker on the clipboard, a copied text equal to the earlier clipboard text is still new.
    platform::Clipboard& clipboard = platform::clipboard();
    clipboard.clear();
    clipboard.setText(capture.marker);
    const qint64 markerChangeCount = clipboard.changeCount();

    // Sent once the front application has the input focus (the keyboard activates it when needed).
    pasteManager_.simulateCopy(capture.frontApp, [this, capture, markerChangeCount](bool) {
        pasteManager_.checkClipboard(
            markerChangeCount, capture.marker, 0, maxClipboardLooks,
            [this, capture](const QString& text) { onSmartTextCopied(capture, text); },
            [this, capture] { onSmartCaptureFailed(capture); });
    });
}

void ActionHandler::onSmartTextCopied(const Capture& capture, const QString& text)
{
    if (!isCurrent(capture) || !permissions_.isOperational()) {
        restoreClipboardIfMarkerLeft(capture);
        return;
    }
    const QString normalized = SmartSourceManager::normalizeRawText(text);
    if (normalized.isEmpty() || normalized == capture.marker) {
        Log::line(QStringLiteral("[SmartCapture] Failed: Captured text is empty"));
        refuseSmartCapture(capture);
        restoreClipboard(capture);
        return;
    }
    if (const std::optional<QUrl> url = SmartSourceBuilder::standaloneURL(normalized))
        addURLSource(capture, *url);
    else
        addTextSource(capture, normalized);
}

void ActionHandler::onSmartCaptureFailed(const Capture& capture)
{
    if (!isCurrent(capture) || !permissions_.isOperational()) {
        restoreClipboardIfMarkerLeft(capture);
        return;
    }
    Log::line(QStringLiteral("[SmartCapture] Failed: No Smart Source"));
    refuseSmartCapture(capture);
    restoreClipboard(capture);
}

void ActionHandler::addTextSource(const Capture& capture, const QString& normalized)
{
    Log::line(QStringLiteral("[SmartCapture] Captured selected text: chars=")
              + QString::number(GraphemeText::count(normalized)));
    const SmartSource source = SmartSourceBuilder::textSource(normalized);
    SmartSourceManager& store = sources_.store;
    if (store.add(source)) {
        Log::line(QStringLiteral("[SmartCapture] Added SmartSource. Total count: ")
                  + QString::number(store.sources.size()));
        if (sources_.requestTitle)
            sources_.requestTitle(source.id);
        showSmartSourceCount(capture);
    } else {
        refuseSmartCapture(capture);
    }
    restoreClipboard(capture);
}

void ActionHandler::addURLSource(const Capture& capture, const QUrl& url)
{
    Log::line(QStringLiteral("[SmartCapture] Captured URL, saving placeholder and fetching content in background..."));
    const SmartSource placeholder = SmartSourceBuilder::urlPlaceholder(url);
    SmartSourceManager& store = sources_.store;
    if (store.add(placeholder)) {
        showSmartSourceCount(capture);
        startDetached(SmartSourceBuilder::fetchPlaceholderContent(sources_, url, placeholder.id,
                                                                  QStringLiteral("[SmartCapture] ")),
                      QStringLiteral("SmartSourceBuilder"));
    } else {
        refuseSmartCapture(capture);
    }
    restoreClipboard(capture);
}

void ActionHandler::showSmartSourceCount(const Capture& capture)
{
    SmartSourceManager& store = sources_.store;
    const int count = int(store.sources.size());
    store.afterSaved([this, host = capture.host, count, screen = capture.screen] {
        if (host_ == host)
            host->hud.showFeedback(count, FeedbackStyle::smart, screen);
    });
}

void ActionHandler::refuseSmartCapture(const Capture& capture)
{
    capture.host->hud.showFeedbackMessage(noSmartSource, std::nullopt, capture.screen);
    platform::desktop().beep();
}

void ActionHandler::restoreClipboard(const Capture& capture)
{
    platform::clipboard().afterPendingRead([earlierText = capture.earlierText] {
        platform::Clipboard& clipboard = platform::clipboard();
        clipboard.clear();
        if (earlierText)
            clipboard.setText(*earlierText);
    });
}

// An overtaken capture must not leave its marker in place of the user's text. Once anything else is on
// the clipboard (a newer capture's marker, text the user copied) it is left alone.
void ActionHandler::restoreClipboardIfMarkerLeft(const Capture& capture)
{
    if (platform::clipboard().text() == capture.marker)
        restoreClipboard(capture);
}
