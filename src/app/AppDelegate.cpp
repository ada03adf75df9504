/*
 * Builds the program's parts, connects them and cuts them loose again at the end. The constructor
 * makes the parts and the panel hosting; launch() starts the bridge and then the main workflow,
 * which wires the callbacks before it starts permission monitoring, the shortcuts and the event
 * tap. From then on signals from the managers lead to the HUD, the candidate window or the
 * shortcut dispatcher. Losing the permission stops the tap and the shortcuts, and regaining it
 * brings them back.
 */
#include "app/AppDelegate.h"

#include "app/AppParts.h"
#include "snippets/SnippetWindowController.h"
#include "panel/PanelHosting.h"
#include "app/actions/ActionHandler.h"
#include "hud/HudPresenter.h"
#include "app/menu/MainMenu.h"
#include "app/menu/StatusMenuController.h"
#include "paste/PasteService.h"
#include "app/SmartFillErrorPresenter.h"
#include "snippets/SnippetManager.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/EventTapManager.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"
#include "system/UpdateManager.h"
#include "common/DevConfig.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/window/CandidateWindow.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/storage/UserDefaults.h"
#include "settings/SettingsWindowController.h"
#include "settings/signin/SmartAccountWindowController.h"
#include "smartfill/SmartFillCoordinator.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "snip/SnipManager.h"
#include "sources/SmartSourceManager.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QWidget>

using platform::Log;

namespace {

// What the HUD says when a change could not reach its settings file (a full disk, a read-only folder):
// longer than a count, since the user has to learn of it.
void showNotSaved(HudPresenter& hud)
{
    hud.showFeedbackUI(std::nullopt, QStringLiteral("Could not save to disk"), std::nullopt, nullptr,
                       std::chrono::milliseconds(4000), std::nullopt, nullptr);
}

} // namespace

// The initializers run in the order the header declares the members, whatever the order here. The
// two manager references and most later parts are taken from appParts, so it has to stay declared
// first. The lambdas capture `this` and look a part up only when called, so they may name one that
// does not exist yet, such as the bridge, which launch() makes.
AppDelegate::AppDelegate()
    : appParts(std::make_unique<AppParts>())
    , historyManager(appParts->history())
    , snippetManager(appParts->snippets())
    , hudPresenter(std::make_unique<HudPresenter>(appParts->permissions()))
    , smartFillErrors(std::make_unique<SmartFillErrorPresenter>(*hudPresenter,
                                                                [this] { appParts->accountWindow().showWindow(); }))
    , eventTapManager(std::make_unique<EventTapManager>())
    , candidateWindow(std::make_unique<CandidateWindow>(appParts->executor(), appParts->sheetContext()))
    , controller(std::make_unique<CandidateSessionController>(
          historyManager, snippetManager, appParts->sources(),
          SmartFillPreviewServices{
              .generatePreview = [this](SmartFillRequest request) {
                  return appParts->coordinator().generatePreview(std::move(request));
              },
              .contextStore = appParts->sheetContext(),
              .formatStore = appParts->formats(),
          }))
    , statusMenuController(std::make_unique<StatusMenuController>(StatusMenuController::Collaborators{
          historyManager, snippetManager, *hudPresenter, *controller, appParts->pasteService(), appParts->settings(),
          appParts->sources(), appParts->sheetContext(),
          [this]() -> const LocalBridgeServer& { return appParts->bridge(); }}))
{
    // Has to run before the next line, which dereferences panelHosting; the pointer is null until
    // then.
    makePanelHosting();
    actionHost = std::make_unique<ActionHandlerHost>(ActionHandlerHost{*panelHosting, *hudPresenter});
    appParts->actions().setHost(actionHost.get());
    // Told as soon as the HUD stands: a change that cannot reach its settings file, once until a write
    // succeeds again, and every capture left unconfirmed.
    platform::UserDefaults::setWriteFailureHandler([hud = hudPresenter.get()](const QString&) { showNotSaved(*hud); });
    connect(&appParts->sources(), &SmartSourceManager::notSaved, this, [this] { showNotSaved(*hudPresenter); });
}

// Fills the table of callbacks through which the panel reaches the HUD, the snippet editor, the
// shortcut actions and the quit call, then builds the hosting from it. The hosting takes the table
// by move, so every callback has to be set before that.
void AppDelegate::makePanelHosting()
{
    const QPointer<AppDelegate> weak(this);
    PanelHosting::Services services;
    services.showFeedback = [weak](int count) {
        if (weak)
            weak->hudPresenter->showFeedback(count);
    };
    services.showFeedbackMessage = [weak](const QString& message) {
        if (weak)
            weak->hudPresenter->showFeedbackMessage(message);
    };
    // Takes the same way as the plain message above, but fixes the smart style instead of leaving
    // the choice to the presenter.
    services.showSmartFeedbackMessage = [weak](const QString& message) {
        if (weak)
            weak->hudPresenter->showFeedbackMessage(message, FeedbackStyle::smart);
    };
    services.showSnippetEditor = [weak](const QString& text) {
        if (weak)
            weak->statusMenuController->showSnippetWindow(std::nullopt, std::nullopt, text);
    };
    services.handleShortcutAction = [this](ShortcutAction action) { appParts->actions().handleShortcutAction(action); };
    services.quit = [] { QCoreApplication::quit(); };
    panelHosting = std::make_unique<PanelHosting>(
        PanelHosting::Collaborators{*controller, *candidateWindow, historyManager, snippetManager,
                                    appParts->sources(), appParts->pasteService(), appParts->shortcuts(), appParts->settings(),
                                    appParts->permissions()},
        previousActiveApp, std::move(services));
}

// Runs while every part is still alive: the members go only after this body, in reverse order of
// declaration, appParts last. QObject would drop the connections by itself, but only in its own
// destructor, when the members the slots use are already gone.
AppDelegate::~AppDelegate()
{
    // The installed handler holds a raw pointer to the HUD, which is destroyed after this body, so
    // an empty handler replaces it first.
    platform::UserDefaults::setWriteFailureHandler({});
    // The parts outlive the windows below: nothing they announce from here on reaches this object.
    appParts->sources().disconnect(this);
    historyManager.disconnect(this);
    appParts->permissions().disconnect(this);
    appParts->snips().disconnect(this);
    appParts->shortcuts().disconnect(this);
    // The snip manager and the action dispatcher were given raw pointers to the HUD and the action
    // host. Both targets are destroyed before appParts, so the pointers are cleared here.
    appParts->snips().setHud(nullptr);
    appParts->actions().setHost(nullptr);
}

AppParts& AppDelegate::parts() const
{
    return *appParts;
}

HudPresenter& AppDelegate::hud() const
{
    return *hudPresenter;
}

StatusMenuController& AppDelegate::statusMenu() const
{
    return *statusMenuController;
}

CandidateSessionController& AppDelegate::panel() const
{
    return *controller;
}

void AppDelegate::launch()
{
    Log::line(QStringLiteral("[AppDelegate] didFinishLaunching"));
    Log::line(QStringLiteral("[AppDelegate] starting LocalBridgeServer immediately"));
    // Has to come before the first use of bridge(), on the next line and in
    // startMainAppWorkflow().
    appParts->makeBridge();
    appParts->bridge().start();
    // The conversion to UTC is what makes the fixed " +0000" suffix below correct: 14:30 in a zone
    // two hours ahead is logged as 12:30:00 +0000.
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
    // Set before the steps below, so that a call arriving while they run returns at the check
    // above instead of connecting every signal a second time.
    hasStartedMainWorkflow = true;

    // Wiring comes first so that a permission change or a shortcut reported during the later steps
    // already finds its receiver.
    wireCallbacks();
    statusMenuController->setupMenu();
    setupMainMenu();
    appParts->permissions().startMonitoring();
    appParts->shortcuts().setup();
    startEventTap();
    Log::line(QStringLiteral("[AppDelegate] LocalBridgeServer should already be running"));
    // launch() has already called start(), so start() has to tolerate a second call while the
    // bridge runs.
    appParts->bridge().start();

    const PermissionManager& permissions = appParts->permissions();
    Log::line(QStringLiteral("[AppDelegate] Launch complete. isOperational=") + Log::boolText(permissions.isOperational())
              + QStringLiteral(" canAX=") + Log::boolText(permissions.hasDesktopAccess()));
}

void AppDelegate::setupMainMenu()
{
    // The menu itself serves as the mark that this has been done; an existing one keeps its
    // callbacks.
    if (mainMenu)
        return;
    mainMenu = std::make_unique<MainMenu>();
    // There is no sender to name here, while the status menu's callback passes its own on.
    mainMenu->onCheckForUpdates = [this] { appParts->updates().checkForUpdates(nullptr); };
    mainMenu->onQuit = [] { QCoreApplication::quit(); };
}

void AppDelegate::startEventTap()
{
    // Both the launch and becameOperational lead here, so the tap may already be running; it is
    // not started twice.
    if (eventTapManager->isRunning)
        return;
    QPointer<AppDelegate> weak(this);
    eventTapManager->start([weak](const platform::InputEvent& event) -> std::optional<platform::InputEvent> {
        return weak ? weak->handleEvent(event) : std::nullopt;
    });
}

// Cuts off input first (the snip, the tap, the shortcuts), then closes the windows, then tells the
// user. The way back is the becameOperational handler in wireCallbacks().
void AppDelegate::enterDegradedMode()
{
    appParts->snips().cancel();
    eventTapManager->stop();
    appParts->shortcuts().shutdown();
    // closeAllWindows() makes this call again, so it has to do no harm when the panel is already
    // closed.
    panelHosting->cancelCandidateMode();
    closeAllWindows();
    // Has to follow closeAllWindows(), which closes the HUD and would take the message with it.
    hudPresenter->showFeedbackMessage(QStringLiteral("Permission removed. Restart Vendrigal."));
}

// Must run only once, which startMainAppWorkflow() sees to: each connect() adds a further
// connection, so a second run would deliver every signal twice.
void AppDelegate::wireCallbacks()
{
    QPointer<AppDelegate> weak(this);

    PermissionManager& permissions = appParts->permissions();
    connect(&permissions, &PermissionManager::becameOperational, this, [this] {
        // Undoes what enterDegradedMode() stopped: the shortcuts are loaded again and the tap is
        // restarted.
        appParts->shortcuts().reloadShortcuts();
        startEventTap();
    });
    connect(&permissions, &PermissionManager::becameDegraded, this, [this] { enterDegradedMode(); });
    // One dispatcher serves the shortcut manager and the status menu, so an action takes the same
    // path from either.
    const auto dispatch = [this](ShortcutAction action) { appParts->actions().handleShortcutAction(action); };
    connect(&appParts->shortcuts(), &ShortcutManager::actionTriggered, this, dispatch);
    statusMenuController->onAction = dispatch;
    // Read at each call, so the menu sees the application remembered at that moment and not the
    // one known when the callbacks were wired.
    statusMenuController->previousActiveApp = [weak] {
        return weak ? weak->previousActiveApp : std::nullopt;
    };
    statusMenuController->closePanel = [weak] {
        if (weak)
            weak->panelHosting->cancelCandidateMode();
    };
    statusMenuController->showSettings = [this] { appParts->settingsWindow().show(); };
    statusMenuController->checkForUpdates = [this](QObject* sender) { appParts->updates().checkForUpdates(sender); };

    SnipManager& snips = appParts->snips();
    snips.setHud(hudPresenter.get());
    // The tap is told to watch Escape while a snip runs; handleEvent() then turns that key into a
    // cancel.
    connect(&snips, &SnipManager::snippingChanged, this,
            [this](bool snipping) { eventTapManager->setEscapeWatched(snipping); });
    // The count once the settings file holds the entry, as for a Smart Source.
    connect(&historyManager, &HistoryManager::added, this, [weak](int count, QScreen* screen) {
        // The entry is announced before its write is known to have succeeded, so the HUD waits for
        // this future: true shows the count, false the failure message.
        QFuture<bool> written = platform::UserDefaults::standard().written();
        // The delegate is the context object, so the continuation runs on its thread and is
        // dropped if it is destroyed first. The screen is held in a QPointer because it may be
        // disconnected before the write ends.
        written.then(weak.data(), [weak, count, where = QPointer<QScreen>(screen)](bool saved) {
            if (weak && saved)
                weak->hudPresenter->showFeedback(count, std::nullopt, where);
            else if (weak)
                showNotSaved(*weak->hudPresenter);
        });
    });
    connect(&appParts->sources(), &SmartSourceManager::changed, this, [this] {
        // A closed panel needs no rebuild. An open one is rebuilt with its current index, so that
        // the selection does not jump back to the start.
        if (controller->state().isOpen)
            controller->rebuildCandidates(controller->state().selectedIndex);
    });
    // The state is captured by value, since the signal's reference may be gone when the posted
    // call runs.
    connect(controller.get(), &CandidateSessionController::updated, this, [weak](const CandidatePopupState& state) {
        // Always posted, also from the main thread, so states reach the window in publication order.
        platform::scheduler().after(std::chrono::milliseconds(0), [weak, state] {
            if (weak)
                weak->candidateWindow->update(state);
        });
    });
    connect(&controller->preview(), &SmartFillPreviewSession::previewFailed, this, [this](std::exception_ptr error) {
        // Auto-fill is stopped before the error is shown, so it is not still going on behind the
        // message.
        candidateWindow->stopAutoFill(false);
        smartFillErrors->handlePreviewError(error);
    });
    connect(candidateWindow.get(), &CandidateWindow::formatApplyFailed, this,
            [this](std::exception_ptr error) { smartFillErrors->handleFormatError(error); });
    // The account window and the settings window can each report a sign-out; both show the same
    // message.
    const auto signedOut = [this] { hudPresenter->showFeedbackMessage(QStringLiteral("Signed Out")); };
    // Has to come before the connection to the account window's view model below.
    appParts->makeAccountParts();
    connect(&appParts->accountWindow().viewModel, &SmartAccountViewModel::signedOut, this, signedOut);
    connect(&appParts->settingsWindow(), &SettingsWindowController::signedOut, this, signedOut);
}

// Ends permission monitoring, the tap and the shortcuts first, so that nothing new is set off
// while the snip, the bridge and the windows are closed. Nothing is destroyed here; that is left
// to the destructor.
void AppDelegate::shutDown()
{
    PermissionManager& permissions = appParts->permissions();
    permissions.markTerminating();
    permissions.stopMonitoring();
    eventTapManager->stop();
    appParts->shortcuts().shutdown();
    appParts->snips().cancel();
    // The bridge is made in launch(), so a shut-down without a launch has none to stop.
    if (appParts->hasBridge())
        appParts->bridge().stop();
    closeAllWindows();
}

void AppDelegate::closeAllWindows()
{
    panelHosting->cancelCandidateMode();
    statusMenuController->closeSnippetWindow();
    hudPresenter->close();
}

// Called by the event tap for each event it delivers. Returning the event lets it pass on,
// returning nothing swallows it.
std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    // While the snippet editor is the key window every event passes, so its own Escape reaches it.
    const SnippetWindowController* snippetWindow = statusMenuController->snippetWindow();
    // The controller and its window are each tested before use, as either may be null when no
    // editor is open.
    if (snippetWindow && snippetWindow->window() && snippetWindow->window()->isActiveWindow())
        return event;
    if (event.type != platform::InputEvent::Type::keyDown)
        return event;
    // Escape is swallowed only when it ends a snip, so the application in front does not react to
    // it as well. Without a snip it passes like any other key.
    if (event.key == Qt::Key_Escape && appParts->snips().isSnipping()) {
        appParts->snips().cancel();
        return std::nullopt;
    }
    return event;
}
