/*
 * Runs the status menu's controller against real stores in a faked environment. Opening the menu
 * fills it from the stores; triggering items or clicking rows then goes through the controller to
 * the queue, the paste service, the snippet editor or a callback. The tests read results from the
 * stores, the saved settings, the captured log and the recorder of fake events. Pasting is spread
 * over time, so its events appear once the fake clock has run until idle.
 */
#include "app/menu/StatusMenuController.h"

#include "hud/HudPresenter.h"
#include "platform/runtime/DescriptorBudget.h"
#include "app/menu/HistoryMenuItemView.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetWindowController.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "panel/session/CandidateSessionController.h"
#include "paste/PasteService.h"
#include "platform/storage/UserDefaults.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "sources/SmartSourceManager.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

using testsupport::FakeEnvironment;
using testsupport::LogCapture;
using testsupport::ScopedConfigDir;

namespace {

// Looks among the menu's direct entries for a submenu with this title and returns null if there is
// none, which is how a test sees that Debug is absent.
QMenu* submenu(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (QMenu* child = action->menu<QMenu*>(); child && child->title() == title)
            return child;
    return nullptr;
}

// A key is part of an action's text, after a tab, so an entry reads like "Quit\tCtrl+Q". Whether
// an entry is enabled does not show here.
QStringList texts(QMenu* menu)
{
    QStringList lines;
    for (QAction* action : menu->actions())
        lines.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return lines;
}

// History rows are widgets placed in the menu by widget actions. The "No saved history" entry is a
// plain action and is skipped, so an empty queue gives an empty list.
std::vector<HistoryMenuItemView*> historyRows(QMenu* history)
{
    std::vector<HistoryMenuItemView*> rows;
    for (QAction* action : history->actions())
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
            rows.push_back(qobject_cast<HistoryMenuItemView*>(widgetAction->defaultWidget()));
    return rows;
}

// The status menu's controller with an empty queue and no snippets, and the menu as it opens.
class StatusMenuControllerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test may leave the editor open; it is closed while the stores it works on still exist.
        controller.closeSnippetWindow();
    }

    // Fills the menu the way it is filled when it opens. The same QMenu is used again on each call
    // but its entries are rebuilt, so submenus should be looked up anew afterwards.
    QMenu* openMenu()
    {
        controller.menuNeedsUpdate(&menu);
        return &menu;
    }
    // Reads the snippets back from the saved JSON instead of the manager's list, so a change that
    // was not written out is noticed. A missing key counts as an empty list, and the stored
    // entries are expected to parse.
    QList<Snippet> storedSnippets() const
    {
        QList<Snippet> stored;
        const QByteArray json = platform::UserDefaults::standard().jsonData("savedPermanentSnippets").value_or("[]");
        for (const QJsonValue& value : QJsonDocument::fromJson(json).array())
            stored.append(*Snippet::fromJson(value));
        return stored;
    }
    // Types into the editor that is open and presses Save; an editor must have been opened first,
    // since the window is used without a check.
    void saveInEditor(const QString& trigger, const QString& text)
    {
        SnippetWindowController& editor = *controller.snippetWindow();
        editor.triggerField->setText(trigger);
        editor.textView->setPlainText(text);
        editor.saveButton->click();
    }

    // The order of the members matters. The faked environment and the configuration directory come
    // first, so the stores are built inside them, and the controller comes after the objects it
    // refers to, so it is destroyed before them.
    FakeEnvironment fakes;
    ScopedConfigDir config;
    LogCapture log;
    HistoryManager history;
    SnippetManager snippets;
    SmartSourceManager sourceStore;
    PermissionManager permissions;
    AppSettings settings;
    HudPresenter hud{permissions};
    SmartFormatInstructionStore formats;
    GoogleSheetsContextStore sheetContext{permissions};
    platform::DescriptorBudget descriptors;
    LocalBridgeServer bridge{LocalBridgeServer::defaultOptions(sheetContext), descriptors};
    CandidateSessionController panel{history, snippets, sourceStore, SmartFillPreviewServices{{}, sheetContext, formats}};
    PasteManager pasteManager{permissions};
    PasteService pasteService{pasteManager};
    StatusMenuController controller{{history, snippets, hud, panel, pasteService, settings, sourceStore,
                                     sheetContext, [this]() -> const LocalBridgeServer& { return bridge; }}};
    QMenu menu;
};

TEST_F(StatusMenuControllerTest, TheMenuShowsTitlesWithTheirKeysAndTheStoresContents)
{
    // A new entry goes to the front of the queue, so the one added last becomes row 1.
    history.add("older");
    history.add("newer");
    snippets.addOrUpdate(Snippet{"r&d", "Research\tand development"});

    QMenu* opened = openMenu();
    const QStringList top = texts(opened);
    // Positions count separators too: History is 0, a separator is 1, and Copy to Queue is 2.
    EXPECT_EQ(top.value(2), "Copy to Queue\tAlt+C");
    EXPECT_EQ(top.value(8), "Paste inline / Fill Row\tCtrl+\u2192");
    EXPECT_EQ(top.last(), "Quit\tCtrl+Q");
    // An "&" is no mnemonic and a tab does not reach the key column.
    EXPECT_EQ(texts(submenu(opened, "Saved Snippets")), QStringList{"r&&d - Research and development"});

    const std::vector<HistoryMenuItemView*> rows = historyRows(submenu(opened, "History"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title(), "1. newer");
    EXPECT_EQ(rows[1]->title(), "2. older");
    EXPECT_GE(rows[0]->minimumWidth(), 300);

    // Opening again rebuilds the menu from the stores, without keeping earlier items.
    history.clear();
    opened = openMenu();
    EXPECT_EQ(texts(submenu(opened, "History")), QStringList{"No saved history"});
    EXPECT_FALSE(submenu(opened, "History")->actions().first()->isEnabled());
    // The top level matches the first opening line for line, so nothing was appended twice.
    EXPECT_EQ(texts(opened), top);
}

TEST_F(StatusMenuControllerTest, DeletingARowKeepsTheMenuOpenWithTheRowsRenumbered)
{
    // Added in reverse, so that the rows read first, second, third from the top.
    for (const char* text : {"third", "second", "first"})
        history.add(text);
    QMenu* historyMenu = submenu(openMenu(), "History");
    ASSERT_EQ(historyRows(historyMenu).size(), 3u);

    historyRows(historyMenu)[1]->deleteButton->click();

    EXPECT_EQ(history.items(), (QStringList{"first", "third"}));
    // The queue is saved under "savedSnippets", while the snippets themselves are under
    // "savedPermanentSnippets"; the two keys are easily mixed up.
    EXPECT_EQ(platform::UserDefaults::standard().stringList("savedSnippets"), (QStringList{"first", "third"}));
    // Replacing the submenu would close it under the user's pointer, so the same object has to
    // stay.
    ASSERT_EQ(submenu(&menu, "History"), historyMenu) << "the same submenu is refilled";
    const std::vector<HistoryMenuItemView*> rows = historyRows(historyMenu);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->title(), "1. first");
    EXPECT_EQ(rows[1]->title(), "2. third");

    // A row of the earlier filling that is still on screen deletes its own index, or nothing.
    history.clear();
    rows[1]->didClickDelete();
    EXPECT_EQ(texts(historyMenu), QStringList{"No saved history"});
}

TEST_F(StatusMenuControllerTest, ClickingARowPastesItIntoThePanelsLastTargetAndDeletesItOnlyWhenAsked)
{
    history.add("older");
    history.add("newer");
    const platform::RunningApp editor{4242, 77, "fixture-editor", "fixture-editor", "Editor"};
    // This callback supplies the application that the paste is aimed at.
    controller.previousActiveApp = [editor] { return std::optional(editor); };
    int panelClosings = 0;
    controller.closePanel = [&panelClosings] { ++panelClosings; };
    // The setting is changed through the class and not through the fixture's object, and the test
    // turns it off again at its end.
    AppSettings::setDeletePastedQueueItems(false);
    // Events from the setup are dropped, so the first one recorded belongs to the click.
    fakes.fakes.recorder->clear();

    QTest::mouseClick(historyRows(submenu(openMenu(), "History"))[1], Qt::LeftButton, {}, QPoint(40, 14));
    // This is checked before the clock runs, so the panel has to close during the click itself.
    EXPECT_EQ(panelClosings, 1) << "the paste panel closes first";
    fakes.fakes.time->runUntilIdle();
    const QStringList events = fakes.fakes.recorder->descriptions();
    ASSERT_FALSE(events.isEmpty());
    // The clipboard must hold the entry before the target receives Ctrl+V, or the target would
    // paste older content.
    EXPECT_EQ(events.first(), "clipboard set older");
    EXPECT_TRUE(events.contains("activate fixture-editor")) << events.join('\n').toStdString();
    EXPECT_TRUE(events.contains("key down v -> fixture-editor")) << "Ctrl+V reaches the target";
    // With deletion off, the pasted entry stays and the order of the queue does not change.
    EXPECT_EQ(history.items(), (QStringList{"newer", "older"}));

    AppSettings::setDeletePastedQueueItems(true);
    fakes.fakes.recorder->clear();
    // The menu is opened again for fresh rows; row 0 is "newer", which leaves the queue once it is
    // pasted.
    QTest::mouseClick(historyRows(submenu(openMenu(), "History"))[0], Qt::LeftButton, {}, QPoint(40, 14));
    fakes.fakes.time->runUntilIdle();
    EXPECT_EQ(fakes.fakes.recorder->descriptions().value(0), "clipboard set newer");
    EXPECT_EQ(history.items(), QStringList{"older"});
    AppSettings::setDeletePastedQueueItems(false);
}

// Captures that land while History is open move the entries: each row still acts on the entry it shows.
TEST_F(StatusMenuControllerTest, ARowActsOnTheEntryItShowsAfterTheQueueMoved)
{
    history.add("older");
    history.add("shown first");
    AppSettings::setDeletePastedQueueItems(true);
    const std::vector<HistoryMenuItemView*> rows = historyRows(submenu(openMenu(), "History"));
    ASSERT_EQ(rows.size(), 2u);
    // The queue is now snipped, shown first, older, while the rows still show the last two. Row 0
    // therefore stands for index 1, and using its own position would paste "snipped".
    history.add("snipped");
    fakes.fakes.recorder->clear();

    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(40, 14));
    fakes.fakes.time->runUntilIdle();
    EXPECT_EQ(fakes.fakes.recorder->descriptions().value(0), "clipboard set shown first");
    EXPECT_EQ(history.items(), (QStringList{"snipped", "older"}));

    history.add("copied");
    // The queue is copied, snipped, older at this point. Row 1 shows "older", now at index 2;
    // deleting by the row's position would remove "snipped" instead.
    rows[1]->didClickDelete();
    EXPECT_EQ(history.items(), (QStringList{"copied", "snipped"}));

    // The entry a row shows has left the queue: the row does nothing.
    fakes.fakes.recorder->clear();
    // The callbacks are called directly, because both rows belong to the earlier filling of the
    // menu.
    rows[0]->onPaste();
    rows[1]->didClickDelete();
    fakes.fakes.time->runUntilIdle();
    // Not even the clipboard may be touched when the entry is gone, since the user's own content
    // would be lost.
    EXPECT_TRUE(fakes.fakes.recorder->descriptions().filter("clipboard set").isEmpty());
    EXPECT_EQ(history.items(), (QStringList{"copied", "snipped"}));
    AppSettings::setDeletePastedQueueItems(false);
}

TEST_F(StatusMenuControllerTest, BridgeStatusReportsTheLatestContextWithoutTakingIt)
{
    GoogleSheetsContextStore& store = sheetContext;
    controller.debugBridgeStatus();
    // The first status line describes the server and is checked separately below; mid(1) leaves
    // the three lines about the context.
    EXPECT_EQ(log.lines.filter("[Debug Bridge Status]").mid(1),
              (QStringList{"[Debug Bridge Status] latest GoogleSheetsContext=nil",
                           "[Debug Bridge Status] activeCell=nil, fieldName=nil, headerCount=0",
                           "[Debug Bridge Status] latestSmartFillTargetContext=nil"}));
    // The fixture builds the server without starting it, so it is neither running nor listening.
    EXPECT_TRUE(log.lines.contains("[Debug Bridge Status] LocalBridgeServer running=false, listener != nil: false"));

    GoogleSheetsContext context;
    context.url = "https://docs.google.com/spreadsheets/d/abc/edit";
    context.spreadsheetId = "abc";
    context.gid = "0";
    context.activeCell = "B2";
    // Three headers are set but no field name, so the report has to show a count of 3 next to
    // fieldName=nil.
    context.neighboringHeaders = {"Name", "Email", "Phone"};
    context.timestamp = "2026-01-02T03:04:05Z";
    store.latestContext = context;
    // The lines of the first report would otherwise be found again by the filter.
    log.lines.clear();
    controller.debugBridgeStatus();
    EXPECT_EQ(log.lines.filter("[Debug Bridge Status]").mid(1),
              (QStringList{"[Debug Bridge Status] latest GoogleSheetsContext app=Google Sheets, "
                           "url=https://docs.google.com/spreadsheets/d/abc/edit, spreadsheetId=abc, gid=0",
                           "[Debug Bridge Status] activeCell=B2, fieldName=nil, headerCount=3, "
                           "timestamp=2026-01-02T03:04:05Z",
                           "[Debug Bridge Status] latestSmartFillTargetContext activeCell=B2, fieldName=nil, headers=3"}));
    EXPECT_EQ(store.latestContext, context) << "the context stays for the next Smart Fill";
}

TEST_F(StatusMenuControllerTest, SnippetsAreAddedEditedAndDeletedThroughTheEditor)
{
    controller.showAddSnippetWindow();
    ASSERT_TRUE(controller.snippetWindow());
    // Spaces around the trigger and the line break at the end of the text are dropped on saving;
    // the break inside the text stays.
    saveInEditor(" sig ", "Best,\nMe\n");
    controller.showAddSnippetWindow();
    saveInEditor("note", "Second");
    EXPECT_EQ(storedSnippets(), (QList<Snippet>{{"sig", "Best,\nMe"}, {"note", "Second"}}));

    // Editing the second snippet replaces it in place; the menu passes the item's tag.
    controller.editSnippetClicked(1);
    EXPECT_EQ(controller.snippetWindow()->triggerField->text(), "note");
    // The trigger changes as well, from "note" to "addr". The snippet is replaced by its index; a
    // match by trigger would find none and add a third.
    saveInEditor("addr", "Main St 1");
    EXPECT_EQ(storedSnippets(), (QList<Snippet>{{"sig", "Best,\nMe"}, {"addr", "Main St 1"}}));

    // Deleting the first one.
    controller.editSnippetClicked(0);
    ASSERT_TRUE(controller.snippetWindow()->onDelete);
    // The editor's delete callback is called directly, without going through its button.
    controller.snippetWindow()->onDelete();
    EXPECT_EQ(storedSnippets(), (QList<Snippet>{{"addr", "Main St 1"}}));
    // The list in memory and the saved one must agree after the deletion.
    EXPECT_EQ(snippets.snippets, storedSnippets());

    // An add has no snippet to delete; a stale index deletes nothing.
    controller.showSnippetWindow(std::nullopt, std::nullopt, QStringLiteral("prefilled"));
    controller.snippetWindow()->onDelete();
    controller.showSnippetWindow(Snippet{"gone", "x"}, 7, std::nullopt);
    controller.snippetWindow()->onDelete();
    // Neither call removed the remaining snippet: the first had no index, and 7 lies past a list
    // of one.
    EXPECT_EQ(storedSnippets(), (QList<Snippet>{{"addr", "Main St 1"}}));
}

TEST_F(StatusMenuControllerTest, OutOfRangeSnippetTagsOpenNothing)
{
    snippets.addOrUpdate(Snippet{"sig", "text"});
    // With one snippet stored, 0 is the valid tag; these are one below it, one past the end and
    // one far outside.
    for (const int tag : {-1, 1, 99})
        controller.editSnippetClicked(tag);
    EXPECT_FALSE(controller.snippetWindow());

    // A snippet item chosen in the menu opens the editor for that snippet.
    QMenu* snippets = submenu(openMenu(), "Saved Snippets");
    // Here snippets is the local submenu, which hides the fixture's store of the same name.
    snippets->actions().first()->trigger();
    ASSERT_TRUE(controller.snippetWindow());
    EXPECT_EQ(controller.snippetWindow()->window()->windowTitle(), "Edit Snippet");
    EXPECT_TRUE(controller.snippetWindow()->window()->isVisible());
}

TEST_F(StatusMenuControllerTest, ActionItemsAreLoggedAndHandedToTheDispatcher)
{
    history.add("queued");
    QMenu* opened = openMenu();
    // Position 9 counts the separators above it; the next check stops the test if the layout has
    // moved.
    QAction* clearQueue = opened->actions().at(9);
    ASSERT_TRUE(clearQueue->text().startsWith("Clear Queue"));

    QList<ShortcutAction> handedOver;
    // The controller just hands the action over, so the receiver is replaced by a list that
    // records it.
    controller.onAction = [&handedOver](ShortcutAction action) { handedOver.append(action); };
    clearQueue->trigger();
    EXPECT_EQ(log.count("[AppDelegate] Menu action triggered: Clear Queue"), 1);
    EXPECT_EQ(handedOver, QList<ShortcutAction>{ShortcutAction::clearQueue});

    // An item without an action must add neither a log line nor a call, so both counts stay at
    // one.
    controller.handleMenuAction(std::nullopt);
    EXPECT_EQ(log.lines.filter("Menu action triggered").size(), 1);
    EXPECT_EQ(handedOver.size(), 1);
}

TEST_F(StatusMenuControllerTest, SettingsAndCheckForUpdatesGoToTheProgram)
{
    int settingsShown = 0;
    int checks = 0;
    controller.showSettings = [&settingsShown] { ++settingsShown; };
    controller.checkForUpdates = [&checks](QObject*) { ++checks; };
    QMenu* opened = openMenu();
    // Titles are compared by their beginning, since the text may go on with a tab and a key, as in
    // "Settings...\tCtrl+,". The cast gives both returns the same type, which the lambda needs.
    const auto item = [opened](const QString& title) {
        for (QAction* action : opened->actions())
            if (action->text().startsWith(title))
                return action;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(item("Settings...") && item("Check for Updates..."));

    item("Settings...")->trigger();
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(checks, 0);
    item("Check for Updates...")->trigger();
    EXPECT_EQ(checks, 1);
    // The count from the first trigger is checked again, so neither item may set off the other.
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(StatusMenuControllerTest, TheDebugSubmenuNeedsBothSwitchesAndItsActionsWork)
{
    testsupport::ScopedEnv env;
    // The first switch alone must not be enough. Both are read again when the menu opens, so the
    // test can change them between openings.
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.unset("VENDRIGAL_INTERNAL_DEBUG");
    EXPECT_EQ(submenu(openMenu(), "Debug"), nullptr);

    env.set("VENDRIGAL_INTERNAL_DEBUG", "yes");
    QMenu* debug = submenu(openMenu(), "Debug");
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(texts(debug), (QStringList{"Add Smart Source", "Bridge Status", "Clear Smart Sources", "---",
                                         "Smart AI Mode: Openai"}));

    SmartSourceManager& sources = sourceStore;
    int changes = 0;
    QObject::connect(&sources, &SmartSourceManager::changed, [&changes] { ++changes; });
    // Entry 0 adds a source and entry 2 clears them; each is expected to announce one change,
    // which gives the 2 checked below.
    debug->actions().at(0)->trigger();
    EXPECT_EQ(sources.sources.size(), 1);
    debug->actions().at(2)->trigger();
    EXPECT_TRUE(sources.sources.isEmpty());
    EXPECT_EQ(changes, 2);
    // Clearing saves an empty array, so the key stays present instead of being removed.
    EXPECT_EQ(SmartSourceManager::defaults().jsonData("vendrigal_smart_sources"), QByteArray("[]"));
}

} // namespace
