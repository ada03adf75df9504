#pragma once

#include "app/menu/StatusMenuView.h"
#include "shortcuts/ShortcutAction.h"
#include "snippets/Snippet.h"
#include "platform/RunningApp.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class CandidateSessionController;
class GoogleSheetsContextStore;
class HistoryManager;
class HudPresenter;
class LocalBridgeServer;
class PasteService;
class QMenu;
class QSystemTrayIcon;
class SmartSourceManager;
class SnippetManager;
class SnippetWindowController;

// The status item in the tray and its menu: the menu is built afresh at each opening, its History rows
// paste or delete queue entries, its snippet items open the snippet editor, and its action items are
// handed to onAction. Also runs the Debug submenu's actions. Main thread only.
class StatusMenuController : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        HistoryManager& history;
        SnippetManager& snippets;
        HudPresenter& hud;
        CandidateSessionController& panel;
        // Pastes a History row.
        PasteService& pasteService;
        // The keys the action items show.
        const AppSettings& settings;
        // What the Debug submenu adds to, clears and reports; the bridge is asked for only then, once the
        // program has launched it.
        SmartSourceManager& sources;
        const GoogleSheetsContextStore& sheetContext;
        std::function<const LocalBridgeServer&()> bridge;
    };

    explicit StatusMenuController(Collaborators collaborators);
    ~StatusMenuController() override;

    // Receives the action of every action item chosen in the menu.
    std::function<void(ShortcutAction)> onAction;
    // The application a History row pastes into: the one in front when the paste panel last opened.
    std::function<std::optional<platform::RunningApp>()> previousActiveApp;
    // Closes the paste panel (its window, its watches of the mouse and the host window) before a paste.
    std::function<void()> closePanel;
    // Brings the settings window to the front.
    std::function<void()> showSettings;
    // Asks the updater for a check, on behalf of the menu.
    std::function<void(QObject* sender)> checkForUpdates;

    // Makes the status item and its menu, once.
    void setupMenu();
    // Rebuilds the menu's items; runs each time the menu is about to open.
    void menuNeedsUpdate(QMenu* menu);
    // Logs the action of a menu item and hands it on; no action, nothing happens.
    void handleMenuAction(std::optional<ShortcutAction> action);

    // The snippet editor, for a snippet and its index, or empty (with an optional text) to add one.
    void showSnippetWindow(const std::optional<Snippet>& snippet, std::optional<int> editingIndex,
                           const std::optional<QString>& prefilledText);
    void showAddSnippetWindow();
    // Opens the editor for the snippet at `tag`; an index outside the list is ignored.
    void editSnippetClicked(int tag);
    // The snippet editor once it has been opened.
    SnippetWindowController* snippetWindow() const;
    void closeSnippetWindow();

    // The Debug submenu's actions.
    void debugAddSmartSource();
    void debugBridgeStatus();
    void debugClearSmartSources();

private:
    void populateHistoryMenu(QMenu* menu);
    void pasteHistoryItem(int index);
    void performMenuCommand(const StatusMenuItem& item);
    StatusMenuView::Handlers statusMenuHandlers();
    void rebuildOpenPanel(std::optional<int> preserveIndex);

    HistoryManager& history_;
    SnippetManager& snippets_;
    HudPresenter& hud_;
    CandidateSessionController& panel_;
    PasteService& pasteService_;
    const AppSettings& settings_;
    SmartSourceManager& sources_;
    const GoogleSheetsContextStore& sheetContext_;
    std::function<const LocalBridgeServer&()> bridge_;
    QSystemTrayIcon* trayIcon = nullptr;
    std::unique_ptr<QMenu> statusMenu;
    std::unique_ptr<SnippetWindowController> snippetWindowController;
};
