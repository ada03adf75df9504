/*
 * Runs the tray icon and its menu and carries out what is picked there. Before each opening the
 * current queue, snippets and settings are gathered into inputs, StatusMenuModel turns them into
 * items, and StatusMenuView fills the menu with those. Picks come back through the handlers, which
 * lead to performMenuCommand or to the paste and delete of a History row. The stores, panel and
 * services are held by reference and must outlive this object; the public callbacks are optional
 * and tested before use.
 */
#include "app/menu/StatusMenuController.h"

#include "common/LogText.h"

#include "hud/HudPresenter.h"
#include "app/menu/StatusIconEngine.h"
#include "app/menu/StatusMenuModel.h"
#include "paste/PasteService.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetWindowController.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "common/DevConfig.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSessionController.h"
#include "platform/runtime/Log.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "sources/SmartSourceManager.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

using platform::Log;

StatusMenuController::StatusMenuController(Collaborators collaborators)
    : history_(collaborators.history)
    , snippets_(collaborators.snippets)
    , hud_(collaborators.hud)
    , panel_(collaborators.panel)
    , pasteService_(collaborators.pasteService)
    , settings_(collaborators.settings)
    , sources_(collaborators.sources)
    , sheetContext_(collaborators.sheetContext)
    , bridge_(std::move(collaborators.bridge))
{
}

// Defined here because the header only declares the menu and snippet window classes, and their
// unique_ptr members need the complete types to delete them.
StatusMenuController::~StatusMenuController() = default;

void StatusMenuController::setupMenu()
{
    // The icon doubles as the mark that setup is done; a second run would put another icon in the
    // tray and replace the menu.
    if (trayIcon)
        return;
    statusMenu = std::make_unique<QMenu>();
    QObject::connect(statusMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(statusMenu.get()); });

    trayIcon = new QSystemTrayIcon(StatusIconEngine::icon(), this);
    trayIcon->setToolTip(QStringLiteral("Vendrigal"));
    // The program opens the menu itself, on a left or a right click, so its custom rows work.
    QObject::connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a double or middle click, open nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            statusMenu->popup(QCursor::pos());
    });
    trayIcon->show();
}

void StatusMenuController::menuNeedsUpdate(QMenu* menu)
{
    StatusMenuInputs inputs;
    inputs.historyItems = history_.items();
    inputs.snippets = snippets_.snippets;
    inputs.shortcutFor = [this](ShortcutAction action) { return settings_.shortcut(action); };
    inputs.debugMenuEnabled = DevConfig::isDebugMenuEnabled();
    // With the debug menu off, the mode is not read and the input keeps its default.
    if (inputs.debugMenuEnabled)
        inputs.smartAIMode = DevConfig::smartAIClientMode();
    StatusMenuView::fill(menu, StatusMenuModel::items(inputs), statusMenuHandlers());
}

void StatusMenuController::populateHistoryMenu(QMenu* menu)
{
    // Fills a menu with the History rows alone, which lets deleteRow refresh the submenu while it
    // is open.
    StatusMenuView::fill(menu, StatusMenuModel::historyItems(history_.items()), statusMenuHandlers());
}

std::optional<int> StatusMenuController::currentIndex(const StatusMenuItem& row) const
{
    // Looks the row up in the queue as it is now, by the text and tag the row was built with.
    // Callers do nothing when no index comes back.
    return CandidateRows::currentQueueIndex(history_.items(), CandidateItem::QueueEntry{row.entryText, row.tag});
}

void StatusMenuController::rebuildOpenPanel(std::optional<int> preserveIndex)
{
    // Called after a change to the queue or the snippets, so that an open panel does not go on
    // showing old rows; a closed one is left alone.
    if (panel_.state().isOpen)
        panel_.rebuildCandidates(preserveIndex);
}

StatusMenuView::Handlers StatusMenuController::statusMenuHandlers()
{
    // A QPointer turns null when the controller is destroyed, so a handler called late does
    // nothing instead of reaching a dead object.
    const QPointer<StatusMenuController> weak(this);
    StatusMenuView::Handlers handlers;
    handlers.triggered = [weak](const StatusMenuItem& item) {
        if (weak)
            weak->performMenuCommand(item);
    };
    // A row acts on the entry it shows, wherever a capture or the limit has moved it since the menu
    // opened, and on nothing once it is gone.
    handlers.pasteRow = [weak](const StatusMenuItem& row, QPointer<QMenu> submenu) {
        // An open popup menu holds the keyboard and mouse, so the menus close before the paste
        // starts. This happens even when the row's entry turns out to be gone.
        if (submenu)
            StatusMenuView::closeOpenMenus();
        if (!weak)
            return;
        if (const std::optional<int> index = weak->currentIndex(row))
            weak->pasteHistoryItem(*index);
    };
    handlers.deleteRow = [weak](const StatusMenuItem& row, QPointer<QMenu> submenu) {
        if (!weak)
            return;
        if (const std::optional<int> index = weak->currentIndex(row))
            weak->history_.deleteAt(*index);
        // Runs also when the entry was already gone. The panel's present selection is passed
        // along, whereas the snippet edits below pass none.
        weak->rebuildOpenPanel(weak->panel_.state().selectedIndex);
        // The menu stays open and shows the shorter queue, renumbered.
        if (submenu)
            weak->populateHistoryMenu(submenu);
    };
    return handlers;
}

void StatusMenuController::performMenuCommand(const StatusMenuItem& item)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // command added without one.
    switch (item.command) {
    case StatusMenuCommand::none: break;
    case StatusMenuCommand::shortcutAction: handleMenuAction(item.action); break;
    case StatusMenuCommand::editSnippet: editSnippetClicked(item.tag); break;
    case StatusMenuCommand::addSnippet: showAddSnippetWindow(); break;
    case StatusMenuCommand::checkForUpdates:
        // The menu is passed as the sender of the request.
        if (checkForUpdates)
            checkForUpdates(statusMenu.get());
        break;
    case StatusMenuCommand::settings:
        if (showSettings)
            showSettings();
        break;
    case StatusMenuCommand::quit: QCoreApplication::quit(); break;
    case StatusMenuCommand::debugAddSmartSource: debugAddSmartSource(); break;
    case StatusMenuCommand::debugBridgeStatus: debugBridgeStatus(); break;
    case StatusMenuCommand::debugClearSmartSources: debugClearSmartSources(); break;
    }
}

void StatusMenuController::handleMenuAction(std::optional<ShortcutAction> action)
{
    if (!action)
        return;
    Log::line(QStringLiteral("[AppDelegate] Menu action triggered: ") + title(*action));
    if (onAction)
        onAction(*action);
}

void StatusMenuController::pasteHistoryItem(int index)
{
    if (index < 0 || index >= history_.items().size())
        return;
    // Text and target are both taken before the panel closes, so nothing that closing changes can
    // affect what is pasted or where.
    const QString text = history_.items().at(index);
    const std::optional<platform::RunningApp> target = previousActiveApp ? previousActiveApp() : std::nullopt;
    if (closePanel)
        closePanel();
    pasteService_.insert(text, target);
    // Uses the index checked at the top once more, so nothing between that check and this line may
    // reorder the queue.
    if (AppSettings::deletePastedQueueItems())
        history_.deleteAt(index);
}

void StatusMenuController::showAddSnippetWindow()
{
    // No snippet, no index and no text: the editor opens empty and saving adds a snippet.
    showSnippetWindow(std::nullopt, std::nullopt, std::nullopt);
}

void StatusMenuController::editSnippetClicked(int tag)
{
    // The tag is the snippet's place in the list when the menu was filled, and the list may have
    // become shorter since.
    if (tag < 0 || tag >= snippets_.snippets.size())
        return;
    showSnippetWindow(snippets_.snippets[tag], tag, std::nullopt);
}

void StatusMenuController::showSnippetWindow(const std::optional<Snippet>& snippet, std::optional<int> editingIndex,
                                             const std::optional<QString>& prefilledText)
{
    // The window is made at the first use and then kept. Both callbacks are replaced at each call,
    // because they carry the index of the snippet being edited; one left from an earlier call
    // would save over the wrong snippet.
    if (!snippetWindowController)
        snippetWindowController = std::make_unique<SnippetWindowController>();
    const QPointer<StatusMenuController> weak(this);
    snippetWindowController->onSave = [weak, editingIndex](const QString& trigger, const QString& text) {
        if (!weak)
            return;
        // The index is the one given when the editor opened; without one there is no existing
        // snippet to replace.
        weak->snippets_.addOrUpdate(Snippet{trigger, text}, editingIndex);
        weak->rebuildOpenPanel(std::nullopt);
    };
    snippetWindowController->onDelete = [weak, editingIndex] {
        // A snippet that is still being added has no index, so there is nothing in the store to
        // delete.
        if (!weak || !editingIndex)
            return;
        // The store's own removal: it ignores an index outside the list and saves.
        weak->snippets_.deleteAt(*editingIndex);
        weak->rebuildOpenPanel(std::nullopt);
    };
    // Comes after the callbacks are set, so the editor never shows this snippet with the previous
    // one's index behind its buttons.
    snippetWindowController->showSnippet(snippet, prefilledText);
}

SnippetWindowController* StatusMenuController::snippetWindow() const
{
    // Null until the editor has been opened once. The controller keeps ownership, so callers must
    // not delete it.
    return snippetWindowController.get();
}

void StatusMenuController::closeSnippetWindow()
{
    // Closes the window but keeps the object, which the next showSnippetWindow uses again.
    if (snippetWindowController)
        snippetWindowController->close();
}

void StatusMenuController::debugAddSmartSource()
{
    sources_.debugAddSampleSource();
    hud_.showFeedbackMessage(QStringLiteral("Debug Smart Source Added"));
}

void StatusMenuController::debugClearSmartSources()
{
    // Empties the list, saves it and reports the change.
    sources_.clear();
    // Called directly, not through rebuildOpenPanel, so it runs whether or not the panel is open.
    panel_.rebuildCandidates(std::nullopt);
    hud_.showFeedbackMessage(QStringLiteral("Debug Smart Sources Cleared"));
}

void StatusMenuController::debugBridgeStatus()
{
    const QString prefix = QStringLiteral("[Debug Bridge Status] ");
    // Called without a test, unlike the optional callbacks: an empty function would throw here, so
    // the collaborator has to be set.
    const LocalBridgeServer& bridge = bridge_();
    Log::line(prefix + QStringLiteral("LocalBridgeServer running=") + Log::boolText(bridge.isRunning())
              + QStringLiteral(", listener != nil: ") + Log::boolText(bridge.hasListener()));

    // Read without taking it: the next Smart Fill still gets this context.
    const std::optional<GoogleSheetsContext>& context = sheetContext_.latestContext;
    // Writes the same kinds of line with nil values and leaves, so the code below can read the
    // context freely.
    if (!context) {
        Log::line(prefix + QStringLiteral("latest GoogleSheetsContext=nil"));
        Log::line(prefix + QStringLiteral("activeCell=nil, fieldName=nil, headerCount=0"));
        Log::line(prefix + QStringLiteral("latestSmartFillTargetContext=nil"));
        hud_.showFeedbackMessage(QStringLiteral("Bridge: No Context"));
        return;
    }
    // A missing field name appears as "nil" in the log and in the message on screen.
    const QString fieldName = context->fieldName.value_or(QStringLiteral("nil"));
    const QString headerCount = QString::number(context->neighboringHeaders.size());
    Log::line(prefix + QStringLiteral("latest GoogleSheetsContext app=") + context->app + QStringLiteral(", url=")
              + LogText::address(QUrl(context->url)) + QStringLiteral(", spreadsheetId=") + context->spreadsheetId + QStringLiteral(", gid=")
              + context->gid);
    Log::line(prefix + QStringLiteral("activeCell=") + context->activeCell + QStringLiteral(", fieldName=") + fieldName
              + QStringLiteral(", headerCount=") + headerCount + QStringLiteral(", timestamp=") + context->timestamp);
    Log::line(prefix + QStringLiteral("latestSmartFillTargetContext activeCell=") + context->activeCell
              + QStringLiteral(", fieldName=") + fieldName + QStringLiteral(", headers=") + headerCount);
    // With the active cell B7 and the field Email this shows "Bridge: B7 / Email".
    hud_.showFeedbackMessage(QStringLiteral("Bridge: ") + context->activeCell + QStringLiteral(" / ") + fieldName);
}
