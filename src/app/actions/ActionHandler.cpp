// The dispatcher of the shortcut actions, Clear Queue and the choice of a capture's feedback screen.
// The captures themselves are in ActionHandlerTextCapture.cpp and ActionHandlerSmartCapture.cpp.
#include "app/actions/ActionHandler.h"

#include "app/AppDelegate.h"
#include "app/stores/HistoryManager.h"
#include "app/system/PermissionManager.h"
#include "app/system/ScreenHelper.h"
#include "panel/CandidateSessionController.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "snip/SnipManager.h"

using namespace std::chrono_literals;

ActionHandler& ActionHandler::shared()
{
    static ActionHandler instance;
    return instance;
}

void ActionHandler::handleShortcutAction(ShortcutAction action)
{
    const PermissionManager& permissions = PermissionManager::shared();
    if (action != ShortcutAction::openPastePanel && (!permissions.isOperational || permissions.isTerminating))
        return;

    currentSessionToken = QUuid::createUuid();

    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate)
        return;

    switch (action) {
    case ShortcutAction::copyToQueue:
        copyToQueue(*delegate);
        break;
    case ShortcutAction::cutToQueue:
        cutToQueue(*delegate);
        break;
    case ShortcutAction::openPastePanel:
        delegate->handleOptionV();
        break;
    case ShortcutAction::clearQueue:
        clearQueue(*delegate);
        break;
    case ShortcutAction::snipToQueue:
        SnipManager::shared().start(SnipDestination::queue);
        break;
    case ShortcutAction::snipSmartCapture:
        SnipManager::shared().start(SnipDestination::smartSource);
        break;
    case ShortcutAction::pasteAllVertical:
        if (permissions.canUseAccessibility && delegate->controller->state.isOpen)
            delegate->pasteAll();
        break;
    case ShortcutAction::pasteAllInline:
        if (permissions.canUseAccessibility && delegate->controller->state.isOpen)
            delegate->pasteAllHorizontal();
        break;
    case ShortcutAction::captureSmartSource:
        captureSmartSource(*delegate);
        break;
    }

    platform::Log::line(QStringLiteral("[ActionHandler] Handled shortcut action: ") + title(action));
}

void ActionHandler::clearQueue(AppDelegate& delegate)
{
    if (delegate.historyManager.items().isEmpty())
        return;
    delegate.historyManager.clear();
    // The last copied text goes with the queue.
    platform::clipboard().clear();
    if (delegate.controller->state.isOpen)
        delegate.cancelCandidateMode();
    delegate.showFeedback(0);
}

std::optional<platform::ScreenInfo> ActionHandler::targetScreen(const std::optional<platform::RunningApp>& app)
{
    if (auto screen = ScreenHelper::resolveMouseScreen())
        return screen;
    if (auto screen = ScreenHelper::resolveScreen(app))
        return screen;
    const auto& screens = platform::Platform::current().screens;
    if (!screens)
        return std::nullopt;
    if (auto main = screens->mainScreen())
        return main;
    const QList<platform::ScreenInfo> all = screens->screens();
    return all.isEmpty() ? std::nullopt : std::optional(all.first());
}

ActionHandler::Capture ActionHandler::beginCapture(AppDelegate& delegate) const
{
    Capture capture;
    capture.token = currentSessionToken;
    capture.delegate = &delegate;
    capture.frontApp = platform::windows().frontApplication();
    if (const auto screen = targetScreen(capture.frontApp))
        capture.screen = screen->screen;
    capture.panelWasOpen = delegate.controller->state.isOpen;
    if (capture.panelWasOpen)
        delegate.cancelCandidateMode();
    return capture;
}

std::chrono::milliseconds ActionHandler::startDelay(const Capture& capture)
{
    // The closing panel gives the focus back to the application first.
    return capture.panelWasOpen ? 250ms : 100ms;
}

bool ActionHandler::isCurrent(const Capture& capture) const
{
    return capture.token == currentSessionToken && capture.delegate;
}

void ActionHandler::writeBackEarlierText(const Capture& capture)
{
    if (!capture.earlierText)
        return;
    platform::Clipboard& clipboard = platform::clipboard();
    clipboard.clear();
    clipboard.setText(*capture.earlierText);
}
