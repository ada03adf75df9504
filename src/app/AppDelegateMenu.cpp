// The status item, its menu and the application menu of the application delegate, with the menu's
// actions and the delegate's side of the snippet editor.
#include "app/AppDelegate.h"

#include "app/actions/ActionHandler.h"
#include "app/menu/StatusMenuModel.h"
#include "app/paste/PasteService.h"
#include "app/snippets/SnippetManager.h"
#include "app/snippets/SnippetWindowController.h"
#include "app/stores/AppSettings.h"
#include "app/stores/HistoryManager.h"
#include "app/system/UpdateManager.h"
#include "common/DevConfig.h"
#include "panel/CandidateSessionController.h"
#include "platform/Log.h"
#include "settings/SettingsWindowController.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "sources/SmartSourceManager.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QSystemTrayIcon>

using platform::Log;

namespace {

// Both the font probe and the path drawing read this one constant, so the character that was
// tested is the character that gets drawn.
const QString statusGlyph = QStringLiteral("\u29C9");

// A font that draws the status glyph itself rather than through a fallback box, if one is installed.
std::optional<QFont> fontWithStatusGlyph(int pixelSize)
{
    // The application's default font is tried first. QRawFont stands for one physical font without
    // Qt's fallback merging, so supportsCharacter answers for that font alone.
    QFont font;
    font.setPixelSize(pixelSize);
    const char32_t glyph = statusGlyph.toUcs4().first();
    if (QRawFont::fromFont(font).supportsCharacter(glyph))
        return font;
    // QFont accepts a family that is not installed and resolves it to some other font, so the test
    // has to be on the glyph and not on the name. The first match in list order wins.
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "Noto Sans Math", "Symbola", "FreeSerif"}) {
        QFont candidate(QString::fromLatin1(family));
        candidate.setPixelSize(pixelSize);
        if (QRawFont::fromFont(candidate).supportsCharacter(glyph))
            return candidate;
    }
    return std::nullopt;
}

// The tray icon: the "⧉" glyph (two overlapping squares) when a font has it, else the same drawn by hand.
// Light strokes with a dark edge, so it reads on light and dark panels alike.
QIcon statusIcon()
{
    // The canvas is 64 pixels square. The glyph font is asked for at 58, which leaves a margin for
    // the dark edge.
    constexpr int size = 64;
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined contents; without this fill the area around the shape could show
    // garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (const std::optional<QFont> font = fontWithStatusGlyph(size - 6)) {
        shape.addText(0, 0, *font, statusGlyph);
        // addText puts the baseline at the origin, so the glyph lies mostly above y = 0, off the
        // canvas. Moving the centre of its bounding box to (32, 32) centres the visible ink,
        // whatever the font's metrics are.
        shape.translate(QRectF(0, 0, size, size).center() - shape.boundingRect().center());
    } else {
        // The squares span 24 to 56 and 8 to 40 on both axes, so together they run from 8 to 56
        // and are centred on 32. The 6 pixel stroke adds 3 on either side, giving 5 to 59, still
        // inside the canvas with the edge pen's further 1.5.
        QPainterPath front;
        front.addRect(24, 24, 32, 32);
        QPainterPath back;
        back.addRect(8, 8, 32, 32);
        const QPen outline(Qt::black, 6);
        // Stroking turns the outlines into an area that can be filled, so the pen and brush below
        // treat this shape just like the glyph's path.
        shape = QPainterPathStroker(outline).createStroke(back).united(QPainterPathStroker(outline).createStroke(front));
    }
    painter.setPen(QPen(QColor(0, 0, 0, 170), 3));
    painter.setBrush(Qt::white);
    painter.drawPath(shape);
    return QIcon(pixmap);
}

} // namespace

// Creates the tray icon and an empty menu. The entries come from menuNeedsUpdate at each opening,
// so nothing has to refresh the menu when the history, snippets or shortcuts change.
void AppDelegate::setupMenu()
{
    // The icon's pointer doubles as the mark that setup has run; a second call would otherwise add
    // another tray icon and replace the menu.
    if (statusItem)
        return;
    statusMenu = std::make_unique<QMenu>();
    QObject::connect(statusMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(statusMenu.get()); });

    statusItem = new QSystemTrayIcon(statusIcon(), this);
    statusItem->setToolTip(QStringLiteral("Vendrigal"));
    // The program opens the menu itself, on a left or a right click, so its custom rows work.
    QObject::connect(statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click and Context the right click; double and middle clicks are
        // ignored. popup emits aboutToShow before the menu appears, so the rows are filled in
        // time, and it returns without waiting for a choice.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            statusMenu->popup(QCursor::pos());
    });
    statusItem->show();
}

// Collects the current state into one inputs value, lets the model turn that into items and the
// view put them into the menu. Row indexes and snippet tags refer to the lists as they stood at
// this moment, which is why the actions check them again.
void AppDelegate::menuNeedsUpdate(QMenu* menu)
{
    StatusMenuInputs inputs;
    inputs.historyItems = historyManager.items();
    inputs.snippets = snippetManager.snippets;
    inputs.shortcutFor = [](ShortcutAction action) { return AppSettings::shared().shortcut(action); };
    inputs.debugMenuEnabled = DevConfig::isDebugMenuEnabled();
    // The mode is read only for the debug menu; otherwise the field keeps its initial value.
    if (inputs.debugMenuEnabled)
        inputs.smartAIMode = DevConfig::smartAIClientMode();
    StatusMenuView::fill(menu, StatusMenuModel::items(inputs), statusMenuHandlers());
}

// Refills just the history rows, with the same handlers as a full update. The delete handler uses
// it so that the remaining rows carry indexes matching the shortened list.
void AppDelegate::populateHistoryMenu(QMenu* menu)
{
    StatusMenuView::fill(menu, StatusMenuModel::historyItems(historyManager.items()), statusMenuHandlers());
}

// Builds the callbacks that the menu rows call. They hold a QPointer, which turns null once the
// delegate is destroyed, so a late call does not reach a dead object.
StatusMenuView::Handlers AppDelegate::statusMenuHandlers()
{
    const QPointer<AppDelegate> weak(this);
    StatusMenuView::Handlers handlers;
    handlers.triggered = [weak](const StatusMenuItem& item) {
        if (weak)
            weak->performMenuCommand(item);
    };
    handlers.pasteRow = [weak](int index, QPointer<QMenu> submenu) {
        // A row that passes a submenu has the open menus closed before the paste begins; with a
        // null pointer that step is left out.
        if (submenu)
            StatusMenuView::closeOpenMenus();
        if (weak)
            weak->pasteHistoryItem(index);
    };
    handlers.deleteRow = [weak](int index, QPointer<QMenu> submenu) {
        if (!weak)
            return;
        // The store changes first, because an open panel's candidates were built from the old list
        // and must be rebuilt from the new one. The current selection index is handed back to the
        // rebuild, while the snippet callbacks pass none.
        weak->historyManager.deleteAt(index);
        if (weak->controller->state.isOpen)
            weak->controller->rebuildCandidates(weak->controller->state.selectedIndex);
        // The menu stays open and shows the shorter queue, renumbered.
        if (submenu)
            weak->populateHistoryMenu(submenu);
    };
    return handlers;
}

// Routes a chosen row to its action. Shortcut rows carry their action in item.action and snippet
// rows their list position in item.tag. There is no default case, so a compiler can warn when a
// new command is not handled here.
void AppDelegate::performMenuCommand(const StatusMenuItem& item)
{
    switch (item.command) {
    case StatusMenuCommand::none: break;
    case StatusMenuCommand::shortcutAction: handleMenuAction(item.action); break;
    case StatusMenuCommand::editSnippet: editSnippetClicked(item.tag); break;
    case StatusMenuCommand::addSnippet: showAddSnippetWindow(); break;
    case StatusMenuCommand::checkForUpdates: manualCheckForUpdates(statusMenu.get()); break;
    case StatusMenuCommand::settings: showSettings(); break;
    case StatusMenuCommand::quit: quitApp(); break;
    case StatusMenuCommand::debugAddSmartSource: debugAddSmartSource(); break;
    case StatusMenuCommand::debugBridgeStatus: debugBridgeStatus(); break;
    case StatusMenuCommand::debugClearSmartSources: debugClearSmartSources(); break;
    }
}

void AppDelegate::handleMenuAction(std::optional<ShortcutAction> action)
{
    // An item without an action does nothing and logs nothing.
    if (!action)
        return;
    Log::line(QStringLiteral("[AppDelegate] Menu action triggered: ") + title(*action));
    ActionHandler::shared().handleShortcutAction(*action);
}

void AppDelegate::pasteHistoryItem(int index)
{
    // The list may have changed since the row was made. With five items, indexes 0 to 4 pass and 5
    // is dropped.
    if (index < 0 || index >= historyManager.items().size())
        return;
    // The text and the target application are copied before candidate mode is cancelled, so what
    // insert receives does not depend on what the cancelling changes.
    const QString text = historyManager.items().at(index);
    const std::optional<platform::RunningApp> target = previousActiveApp;
    cancelCandidateMode();
    PasteService::shared().insert(text, target);
    // Removal depends on a setting and comes after the text has been handed over.
    if (AppSettings::deletePastedQueueItems())
        historyManager.deleteAt(index);
}

void AppDelegate::showAddSnippetWindow()
{
    showSnippetWindow(std::nullopt, std::nullopt, std::nullopt);
}

void AppDelegate::editSnippetClicked(int tag)
{
    // The tag is the snippet's position when the menu was filled, so it is checked against the
    // present list. It then goes along as the editing index, telling the save and delete callbacks
    // which entry is meant.
    if (tag < 0 || tag >= snippetManager.snippets.size())
        return;
    showSnippetWindow(snippetManager.snippets[tag], tag, std::nullopt);
}

void AppDelegate::showSnippetWindow(const std::optional<Snippet>& snippet, std::optional<int> editingIndex,
                                    const std::optional<QString>& prefilledText)
{
    // One controller serves every opening. Its callbacks are replaced before the window is shown,
    // since they hold the editing index by value: after editing entry 3, a new snippet must not
    // save with index 3.
    if (!snippetWindowController)
        snippetWindowController = std::make_unique<SnippetWindowController>();
    const QPointer<AppDelegate> weak(this);
    snippetWindowController->onSave = [weak, editingIndex](const QString& trigger, const QString& text) {
        if (!weak)
            return;
        weak->snippetManager.addOrUpdate(Snippet{trigger, text}, editingIndex);
        if (weak->controller->state.isOpen)
            weak->controller->rebuildCandidates(std::nullopt);
    };
    snippetWindowController->onDelete = [weak, editingIndex] {
        // A new snippet has no editing index, so there is nothing to delete.
        if (!weak || !editingIndex)
            return;
        // The store's own removal: it ignores an index outside the list and saves.
        weak->snippetManager.deleteAt(*editingIndex);
        if (weak->controller->state.isOpen)
            weak->controller->rebuildCandidates(std::nullopt);
    };
    snippetWindowController->showSnippet(snippet, prefilledText);
}

void AppDelegate::showSettings()
{
    QWidget* window = SettingsWindowController::shared().window();
    if (!window)
        return;
    // show alone does not bring forward a window that is already visible behind others; raise and
    // activateWindow do that.
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::quitApp()
{
    QCoreApplication::quit();
}

// The sender is passed on unchanged: the status menu gives its QMenu, the application menu gives
// null.
void AppDelegate::manualCheckForUpdates(QObject* sender)
{
    UpdateManager::shared().checkForUpdates(sender);
}

// Runs once, like setupMenu. The quit callback captures nothing and so needs no check that the
// delegate still exists.
void AppDelegate::setupMainMenu()
{
    if (mainMenu)
        return;
    mainMenu = std::make_unique<MainMenu>();
    const QPointer<AppDelegate> weak(this);
    mainMenu->onCheckForUpdates = [weak] {
        if (weak)
            weak->manualCheckForUpdates(nullptr);
    };
    mainMenu->onQuit = [] { QCoreApplication::quit(); };
}

void AppDelegate::debugAddSmartSource()
{
    SmartSourceManager::shared().debugAddSampleSource();
    showFeedbackMessage(QStringLiteral("Debug Smart Source Added"));
}

void AppDelegate::debugClearSmartSources()
{
    // Empties the list, saves it and reports the change.
    SmartSourceManager::shared().clear();
    controller->rebuildCandidates(std::nullopt);
    showFeedbackMessage(QStringLiteral("Debug Smart Sources Cleared"));
}

// Logs the server's state first and then the latest sheet context, and ends with a short on-screen
// message. The shared prefix lets the lines be found together in the log.
void AppDelegate::debugBridgeStatus()
{
    const QString prefix = QStringLiteral("[Debug Bridge Status] ");
    const LocalBridgeServer& bridge = LocalBridgeServer::shared();
    Log::line(prefix + QStringLiteral("LocalBridgeServer running=") + Log::boolText(bridge.isRunning())
              + QStringLiteral(", listener != nil: ") + Log::boolText(bridge.hasListener()));

    // Read without taking it: the next Smart Fill still gets this context.
    const std::optional<GoogleSheetsContext>& context = GoogleSheetsContextStore::shared().latestContext;
    // Without a context the main keys are still logged, as nil or 0, so a search for them finds an
    // answer in both cases.
    if (!context) {
        Log::line(prefix + QStringLiteral("latest GoogleSheetsContext=nil"));
        Log::line(prefix + QStringLiteral("activeCell=nil, fieldName=nil, headerCount=0"));
        Log::line(prefix + QStringLiteral("latestSmartFillTargetContext=nil"));
        showFeedbackMessage(QStringLiteral("Bridge: No Context"));
        return;
    }
    const QString fieldName = context->fieldName.value_or(QStringLiteral("nil"));
    const QString headerCount = QString::number(context->neighboringHeaders.size());
    Log::line(prefix + QStringLiteral("latest GoogleSheetsContext app=") + context->app + QStringLiteral(", url=")
              + context->url + QStringLiteral(", spreadsheetId=") + context->spreadsheetId + QStringLiteral(", gid=")
              + context->gid);
    Log::line(prefix + QStringLiteral("activeCell=") + context->activeCell + QStringLiteral(", fieldName=") + fieldName
              + QStringLiteral(", headerCount=") + headerCount + QStringLiteral(", timestamp=") + context->timestamp);
    Log::line(prefix + QStringLiteral("latestSmartFillTargetContext activeCell=") + context->activeCell
              + QStringLiteral(", fieldName=") + fieldName + QStringLiteral(", headers=") + headerCount);
    // With active cell B2 and no field name this reads "Bridge: B2 / nil".
    showFeedbackMessage(QStringLiteral("Bridge: ") + context->activeCell + QStringLiteral(" / ") + fieldName);
}
