#include "app/AppDelegate.h"

#include "app/PanelHosting.h"
#include "app/actions/ActionHandler.h"
#include "app/paste/PasteService.h"
#include "app/paste/PasteManager.h"
#include "app/snippets/SnippetManager.h"
#include "app/snippets/SnippetWindowController.h"
#include "app/stores/HistoryManager.h"
#include "app/system/EventTapManager.h"
#include "app/system/PermissionManager.h"
#include "app/system/ShortcutManager.h"
#include "app/system/UpdateManager.h"
#include "common/DevConfig.h"
#include "panel/CandidateSessionController.h"
#include "panel/CandidateWindow.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "settings/SettingsWindowController.h"
#include "settings/SmartAccountWindowController.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "snip/SnipManager.h"
#include "sources/SmartSourceManager.h"

#include <QPointer>

using platform::Log;

AppDelegate::AppDelegate()
    : historyManager(HistoryManager::shared())
    , snippetManager(SnippetManager::shared())
    , eventTapManager(std::make_unique<EventTapManager>())
    , pasteManager(PasteManager::shared())
    , candidateWindow(std::make_unique<CandidateWindow>())
    , controller(std::make_unique<CandidateSessionController>(historyManager, snippetManager, SmartSourceManager::shared()))
{
    ActionHandler::shared().setHost(this);
    const QPointer<AppDelegate> weak(this);
    PanelHosting::Services services;
    services.showFeedback = [weak](int count) {
        if (weak)
            weak->showFeedback(count);
    };
    services.showFeedbackMessage = [weak](const QString& message) {
        if (weak)
            weak->showFeedbackMessage(message);
    };
    services.showSnippetEditor = [weak](const QString& text) {
        if (weak)
            weak->showSnippetWindow(std::nullopt, std::nullopt, text);
    };
    services.handleShortcutAction = [](ShortcutAction action) { ActionHandler::shared().handleShortcutAction(action); };
    services.quit = [weak] {
        if (weak)
            weak->quitApp();
    };
    panelHosting = std::make_unique<PanelHosting>(*controller, *candidateWindow, historyManager, snippetManager,
                                                  SmartSourceManager::shared(), PasteService::shared(),
                                                  previousActiveApp, std::move(services));
}

AppDelegate::~AppDelegate()
{
    if (ActionHandler::shared().host() == this)
        ActionHandler::shared().setHost(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    Log::line(QStringLiteral("[AppDelegate] didFinishLaunching"));
    Log::line(QStringLiteral("[AppDelegate] starting LocalBridgeServer immediately"));
    LocalBridgeServer::shared().start();
    const QString launchedAt = platform::clock().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Log::line(QStringLiteral("[AppDelegate] Vendrigal build launched at ") + launchedAt + QStringLiteral(" +0000"));
    DevConfig::logLaunchSummary();
    startMainAppWorkflow();
}

void AppDelegate::startMainAppWorkflow()
{
    Log::line(QStringLiteral("[AppDelegate] startMainAppWorkflow entered"));
    if (hasStartedMainWorkflow)
        return;
    hasStartedMainWorkflow = true;

    wireCallbacks();
    setupMenu();
    setupMainMenu();
    PermissionManager::shared().startMonitoring();
    ShortcutManager::shared().setup();
    startEventTap();
    UpdateManager::shared();
    Log::line(QStringLiteral("[AppDelegate] LocalBridgeServer should already be running"));
    LocalBridgeServer::shared().start();

    const PermissionManager& permissions = PermissionManager::shared();
    Log::line(QStringLiteral("[AppDelegate] Launch complete. isOperational=") + Log::boolText(permissions.isOperational)
              + QStringLiteral(" canAX=") + Log::boolText(permissions.canUseAccessibility));
}

void AppDelegate::startEventTap()
{
    if (eventTapManager->isRunning)
        return;
    QPointer<AppDelegate> weak(this);
    eventTapManager->start([weak](const platform::InputEvent& event) -> std::optional<platform::InputEvent> {
        return weak ? weak->handleEvent(event) : std::nullopt;
    });
}

void AppDelegate::enterDegradedMode()
{
    SnipManager::shared().cancel();
    eventTapManager->stop();
    ShortcutManager::shared().shutdown();
    cancelCandidateMode();
    closeAllWindows();
    showFeedbackMessage(QStringLiteral("Permission removed. Restart Vendrigal."));
}

void AppDelegate::wireCallbacks()
{
    QPointer<AppDelegate> weak(this);

    PermissionManager& permissions = PermissionManager::shared();
    permissions.onOperational = [weak] {
        ShortcutManager::shared().reloadShortcuts();
        if (weak)
            weak->startEventTap();
    };
    permissions.onDegraded = [weak] {
        if (weak)
            weak->enterDegradedMode();
        else
            SnipManager::shared().cancel();
    };
    ShortcutManager::shared().onAction = [](ShortcutAction action) { ActionHandler::shared().handleShortcutAction(action); };

    historyManager.onAdded = [weak](int count, QScreen* screen) {
        if (weak)
            weak->showFeedback(count, std::nullopt, screen);
    };
    SmartSourceManager::shared().onChanged = [weak] {
        if (weak && weak->controller->state.isOpen)
            weak->controller->rebuildCandidates(weak->controller->state.selectedIndex);
    };
    controller->onUpdate = [weak](const CandidatePopupState& state) {
        // Always posted, also from the main thread, so states reach the window in publication order.
        platform::scheduler().after(std::chrono::milliseconds(0), [weak, state] {
            if (weak)
                weak->candidateWindow->update(state);
        });
    };
    controller->onPreviewError = [weak](std::exception_ptr error) {
        if (weak)
            weak->handlePreviewError(error);
    };
    controller->onFormatError = [weak](std::exception_ptr error) {
        if (weak)
            weak->handleFormatError(error);
    };
    const auto signedOut = [weak] {
        if (weak)
            weak->showFeedbackMessage(QStringLiteral("Signed Out"));
    };
    SmartAccountWindowController::shared().onSignOut = signedOut;
    SmartAccountWindowController::shared().viewModel.onSignOut = signedOut;
    SettingsWindowController::shared().onSignOut = signedOut;
}

void AppDelegate::applicationWillTerminate()
{
    PermissionManager& permissions = PermissionManager::shared();
    permissions.markTerminating();
    permissions.stopMonitoring();
    eventTapManager->stop();
    ShortcutManager::shared().shutdown();
    SnipManager::shared().cancel();
    LocalBridgeServer::shared().stop();
    closeAllWindows();
}

void AppDelegate::closeAllWindows()
{
    cancelCandidateMode();
    if (snippetWindowController)
        snippetWindowController->close();
    closeFeedbackWindow();
}
