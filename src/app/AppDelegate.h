#pragma once

#include "app/actions/ActionHandlerHost.h"
#include "app/hud/FeedbackStyle.h"
#include "app/menu/MainMenu.h"
#include "app/menu/StatusMenuView.h"
#include "app/shortcuts/ShortcutAction.h"
#include "app/snippets/Snippet.h"
#include "platform/InputEvent.h"
#include "platform/RunningApp.h"
#include "platform/Scheduler.h"
#include "smartfill/model/SmartFillMode.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CandidateSessionController;
class CandidateWindow;
class EventTapManager;
class FeedbackWindow;
class HistoryManager;
class PanelHosting;
class PasteManager;
class QScreen;
class QSystemTrayIcon;
class SnippetManager;
class SnippetWindowController;
class SmartFillUXError;
struct SmartSource;

// The one application delegate: creates and owns the long-lived parts of the program, runs the launch
// and shut-down sequences, wires the parts' callbacks to each other and hosts the HUD, the status menu and
// the paste panel.
class AppDelegate : public QObject, public ActionHandlerHost {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void closeAllWindows();

    // HUD. Callable from any thread; both return at once.
    void showFeedback(int count, std::optional<FeedbackStyle> style = std::nullopt, QScreen* screen = nullptr) override;
    void showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style = std::nullopt,
                             QScreen* screen = nullptr) override;
    void handlePreviewError(std::exception_ptr error);
    void handleFormatError(std::exception_ptr error);

    // Status menu and application menu.
    void setupMenu();
    void setupMainMenu();
    // Rebuilds the status menu's items; runs each time the menu is about to open.
    void menuNeedsUpdate(QMenu* menu);
    // Hands the action of a status-menu item to the action dispatcher; no action, nothing happens.
    void handleMenuAction(std::optional<ShortcutAction> action);
    void showAddSnippetWindow();
    // Opens the editor for the snippet at `tag`; an index outside the list is ignored.
    void editSnippetClicked(int tag);
    // Opens the snippet editor for a snippet and its index, or empty (with an optional text) to add one.
    void showSnippetWindow(const std::optional<Snippet>& snippet, std::optional<int> editingIndex,
                           const std::optional<QString>& prefilledText);
    void showSettings();
    void quitApp();
    void manualCheckForUpdates(QObject* sender);
    // The Debug submenu's actions.
    void debugAddSmartSource();
    void debugBridgeStatus();
    void debugClearSmartSources();

    // Paste panel hosting.
    void cancelCandidateMode();
    // The Open Paste Panel action, and the two paste-all actions of the open panel.
    void handleOptionV();
    // Opens the panel on the Smart Sources with a preview of the source (Fill & Next, Auto Fill).
    void presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                             const std::optional<platform::RunningApp>& targetApp);
    void pasteAll() override;
    void pasteAllHorizontal() override;
    bool isPanelOpen() const override;
    void closePanel() override;
    void openPastePanel() override;
    std::optional<platform::InputEvent> handleEvent(const platform::InputEvent& event);

    // Owned parts, in the order they are made.
    QSystemTrayIcon* statusItem = nullptr;
    HistoryManager& historyManager;
    SnippetManager& snippetManager;
    std::unique_ptr<EventTapManager> eventTapManager;
    PasteManager& pasteManager;
    std::unique_ptr<CandidateWindow> candidateWindow;
    std::unique_ptr<SnippetWindowController> snippetWindowController;
    std::unique_ptr<CandidateSessionController> controller;
    std::optional<platform::RunningApp> previousActiveApp;
    // Opens, follows, pastes from and closes the panel.
    std::unique_ptr<PanelHosting> panelHosting;
    // The HUD window, made by the first message that passes the gate and kept until closeAllWindows().
    QPointer<FeedbackWindow> feedbackWindow;
    std::optional<platform::Scheduler::TaskId> feedbackCloseWorkItem;
    bool hasStartedMainWorkflow = false;
    // The status item's menu, made with the item; and the application menu's keys.
    std::unique_ptr<QMenu> statusMenu;
    std::unique_ptr<MainMenu> mainMenu;

private:
    void populateHistoryMenu(QMenu* menu);
    void pasteHistoryItem(int index);
    void performMenuCommand(const StatusMenuItem& item);
    StatusMenuView::Handlers statusMenuHandlers();
    void startMainAppWorkflow();
    void wireCallbacks();
    // The event tap, started once and again after the permission comes back.
    void startEventTap();
    // Everything that acts on other applications stops, and one message says why.
    void enterDegradedMode();
    // Cancels the pending HUD close and drops the HUD window, so the next message makes a new one.
    void closeFeedbackWindow();
    void showFeedbackUI(std::optional<int> count, std::optional<QString> message, std::optional<FeedbackStyle> style,
                        QScreen* screen, std::chrono::milliseconds duration, std::optional<QString> actionTitle,
                        std::function<void()> action);
    static FeedbackStyle feedbackStyle(const std::optional<QString>& message, std::optional<int> count);
    void showSmartFillUXError(const SmartFillUXError& error);
    // The common part of the preview and format error handlers; `fallback` is the text of other errors.
    void showSmartFillError(std::exception_ptr error, const QString& fallback);
};
