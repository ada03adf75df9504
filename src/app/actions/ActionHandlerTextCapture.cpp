// Copy and cut of the front application's selection into the queue: a simulated Ctrl+C, a watch of the
// clipboard for the new text, and the user's earlier clipboard text written back afterwards.
#include "app/actions/ActionHandler.h"

#include "paste/PasteManager.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Scheduler.h"

using namespace std::chrono_literals;

namespace {

// Looks at the clipboard after the first one, 50 ms apart.
constexpr int maxClipboardLooks = 15;
constexpr std::chrono::milliseconds cutKeyDelay = 50ms;
constexpr std::chrono::milliseconds cutWriteBackDelay = 100ms;

} // namespace

void ActionHandler::copyToQueue()
{
    startTextCapture(TextCaptureKind::copy);
}

void ActionHandler::cutToQueue()
{
    startTextCapture(TextCaptureKind::cut);
}

void ActionHandler::startTextCapture(TextCaptureKind kind)
{
    if (!permissions_.hasDesktopAccess())
        return;
    Capture capture = beginCapture();
    platform::Clipboard& clipboard = platform::clipboard();
    capture.earlierChangeCount = clipboard.changeCount();
    capture.earlierText = clipboard.text();
    platform::scheduler().after(startDelay(capture), [this, capture, kind] { sendTextCopy(capture, kind); });
}

void ActionHandler::sendTextCopy(const Capture& capture, TextCaptureKind kind)
{
    if (!isCurrent(capture) || !permissions_.isOperational() || !permissions_.hasDesktopAccess())
        return;
    // The keys go to the front application: the keyboard activates it when it lacks the input focus and
    // sends nothing until it has it. The first look follows the last key event.
    pasteManager_.simulateCopy(capture.frontApp, [this, capture, kind](bool) {
        pasteManager_.checkClipboard(
            *capture.earlierChangeCount, capture.earlierText, 0, maxClipboardLooks,
            [this, capture, kind](const QString& text) { onTextCopied(capture, kind, text); },
            [this, capture, kind] { onTextCaptureFailed(capture, kind); });
    });
}

void ActionHandler::onTextCopied(const Capture& capture, TextCaptureKind kind, const QString& text)
{
    if (!isCurrent(capture) || !permissions_.isOperational())
        return;
    history_.add(text, capture.screen);
    if (kind == TextCaptureKind::copy) {
        writeBackEarlierText(capture);
        return;
    }
    platform::scheduler().after(cutKeyDelay, [this, capture] { sendCut(capture); });
}

void ActionHandler::sendCut(const Capture& capture)
{
    if (!isCurrent(capture) || !permissions_.isOperational() || !permissions_.hasDesktopAccess())
        return;
    pasteManager_.simulateCut(capture.frontApp, [capture](bool) {
        if (capture.earlierText)
            platform::scheduler().after(cutWriteBackDelay, [capture] { writeBackEarlierText(capture); });
    });
}

void ActionHandler::onTextCaptureFailed(const Capture& capture, TextCaptureKind kind)
{
    if (!isCurrent(capture) || !permissions_.isOperational())
        return;
    capture.host->hud.showFeedbackMessage(
        kind == TextCaptureKind::copy ? QStringLiteral("Copy Failed") : QStringLiteral("Cut Failed"), std::nullopt,
        capture.screen);
    platform::desktop().beep();
}
