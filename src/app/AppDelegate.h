#pragma once

#include "app/actions/ActionHandlerHost.h"
#include "platform/InputEvent.h"
#include "platform/RunningApp.h"

#include <QObject>
#include <memory>
#include <optional>

class AppParts;
class CandidateSessionController;
class CandidateWindow;
class EventTapManager;
class HistoryManager;
class HudPresenter;
class MainMenu;
class PanelHosting;
class SmartFillErrorPresenter;
class SnippetManager;
class StatusMenuController;

// The composition root: owns the program's long-lived parts (those below its windows through AppParts,
// made first and destroyed last), wires them to each other, runs the launch and shut-down sequences and
// hosts the paste panel. The parts it owns are the only instances of their kind in the program.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    // The launch sequence, once the event loop runs, and the shut-down sequence, as the application quits.
    void launch();
    void shutDown();

    // The parts, for whoever looks at them from outside (tests, benchmarks).
    AppParts& parts() const;
    HudPresenter& hud() const;
    StatusMenuController& statusMenu() const;
    CandidateSessionController& panel() const;

private:
    void startMainAppWorkflow();
    void makePanelHosting();
    void wireCallbacks();
    void setupMainMenu();
    // The event tap, started once and again after the permission comes back.
    void startEventTap();
    // Everything that acts on other applications stops, and one message says why.
    void enterDegradedMode();
    void closeAllWindows();

    // What the event tap lets through.
    std::optional<platform::InputEvent> handleEvent(const platform::InputEvent& event);


    // Owned parts, in the order they are made; destroyed in the reverse order.
    std::unique_ptr<AppParts> appParts;
    HistoryManager& historyManager;
    SnippetManager& snippetManager;
    std::unique_ptr<HudPresenter> hudPresenter;
    std::unique_ptr<SmartFillErrorPresenter> smartFillErrors;
    std::unique_ptr<EventTapManager> eventTapManager;
    std::unique_ptr<CandidateWindow> candidateWindow;
    std::unique_ptr<CandidateSessionController> controller;
    std::unique_ptr<StatusMenuController> statusMenuController;
    std::unique_ptr<MainMenu> mainMenu;
    std::optional<platform::RunningApp> previousActiveApp;
    // Opens, follows, pastes from and closes the paste panel.
    std::unique_ptr<PanelHosting> panelHosting;
    // The panel and the HUD, as the shortcut actions' dispatcher acts through them.
    std::unique_ptr<ActionHandlerHost> actionHost;
    bool hasStartedMainWorkflow = false;
};
