// The dispatcher of the shortcut actions, Clear Queue and the choice of a capture's feedback screen.
// The captures themselves are in ActionHandlerTextCapture.cpp and ActionHandlerSmartCapture.cpp.
#include "app/actions/ActionHandler.h"

#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ScreenHelper.h"
#include "platform/runtime/Log.h"
#include "platform/Clipboard.h"
#include "platform/Screens.h"
#include "platform/Windows.h"
#include "snip/SnipManager.h"

using namespace std::chrono_literals;

// The permissions, paste manager, history and snips are kept as references, so they must outlive
// this handler.
ActionHandler::ActionHandler(Collaborators collaborators)
    : permissions_(collaborators.permissions)
    , pasteManager_(collaborators.pasteManager)
    , history_(collaborators.history)
    , snips_(collaborators.snips)
    , sources_(std::move(collaborators.sources))
{
}

void ActionHandler::setHost(ActionHandlerHost* host)
{
    host_ = host;
    currentSessionToken = QUuid::createUuid();
}

void ActionHandler::handleShortcutAction(ShortcutAction action)
{
    // Opening the paste panel is the one action let through while the program is not operational
    // or is terminating.
    if (action != ShortcutAction::openPastePanel && (!permissions_.isOperational() || permissions_.isTerminating()))
        return;

    // Renewed before the switch because beginCapture() copies the token: a new capture must carry
    // the new value, while delayed steps of an earlier one stop matching. Opening the panel also
    // overtakes a capture this way.
    currentSessionToken = QUuid::createUuid();

    // The cases below, and the methods they call, use host_ without checking it again.
    if (!host_)
        return;

    switch (action) {
    case ShortcutAction::copyToQueue:
        copyToQueue();
        break;
    case ShortcutAction::cutToQueue:
        cutToQueue();
        break;
    case ShortcutAction::openPastePanel:
        host_->panel.openPastePanel();
        break;
    case ShortcutAction::clearQueue:
        clearQueue();
        break;
    case ShortcutAction::snipToQueue:
        snips_.start(SnipDestination::queue);
        break;
    case ShortcutAction::snipSmartCapture:
        snips_.start(SnipDestination::smartSource);
        break;
    case ShortcutAction::pasteAllVertical:
        if (permissions_.hasDesktopAccess() && host_->panel.isOpen())
            host_->panel.pasteAll();
        break;
    case ShortcutAction::pasteAllInline:
        if (permissions_.hasDesktopAccess() && host_->panel.isOpen())
            host_->panel.pasteAllHorizontal();
        break;
    case ShortcutAction::captureSmartSource:
        captureSmartSource();
        break;
    }

    // Also reached when a case had nothing to do, such as a paste-all with the panel closed.
    platform::Log::line(QStringLiteral("[ActionHandler] Handled shortcut action: ") + title(action));
}

void ActionHandler::clearQueue()
{
    // With an empty queue the clipboard, the panel and the HUD are all left untouched.
    if (history_.items().isEmpty())
        return;
    history_.clear();
    // The last copied text goes with the queue.
    platform::clipboard().afterPendingRead([] { platform::clipboard().clear(); });
    if (host_->panel.isOpen())
        host_->panel.cancelCandidateMode();
    host_->hud.showFeedback(0, std::nullopt, nullptr);
}

// Tries the mouse's screen, then the application's, then the main screen, then the first in the
// list. The result is empty only when no screen is listed at all.
std::optional<platform::ScreenInfo> ActionHandler::targetScreen(const std::optional<platform::RunningApp>& app) const
{
    if (auto screen = ScreenHelper::resolveMouseScreen())
        return screen;
    if (auto screen = ScreenHelper::resolveScreen(app, permissions_))
        return screen;
    platform::Screens& screens = platform::screens();
    if (auto main = screens.mainScreen())
        return main;
    const QList<platform::ScreenInfo> all = screens.screens();
    return all.isEmpty() ? std::nullopt : std::optional(all.first());
}

// Needs a host, which handleShortcutAction() has checked.
ActionHandler::Capture ActionHandler::beginCapture() const
{
    Capture capture;
    capture.token = currentSessionToken;
    capture.host = host_;
    capture.frontApp = platform::windows().frontApplication();
    if (const auto screen = targetScreen(capture.frontApp))
        capture.screen = screen->screen;
    // Read before the panel is closed below, since startDelay() needs to know that it was open:
    // 250 ms in that case, 100 ms otherwise.
    capture.panelWasOpen = host_->panel.isOpen();
    if (capture.panelWasOpen)
        host_->panel.cancelCandidateMode();
    return capture;
}

std::chrono::milliseconds ActionHandler::startDelay(const Capture& capture)
{
    // The closing panel gives the focus back to the application first.
    return capture.panelWasOpen ? 250ms : 100ms;
}

// Delayed steps ask this before acting. If a capture started with token A and another action has
// since set B, it is false; a capture without a host is never current.
bool ActionHandler::isCurrent(const Capture& capture) const
{
    return capture.token == currentSessionToken && capture.host && capture.host == host_;
}

void ActionHandler::writeBackEarlierText(const Capture& capture)
{
    // No earlier text means the clipboard stays as it is, whereas restoreClipboard() would empty
    // it.
    if (!capture.earlierText)
        return;
    // Not over the text of a paste its target has yet to read.
    platform::clipboard().afterPendingRead([text = *capture.earlierText] {
        platform::Clipboard& clipboard = platform::clipboard();
        clipboard.clear();
        clipboard.setText(text);
    });
}
