/*
 * Drives the settings view from the draft it loads when shown, through edits by method, click or
 * key, to validation and then saving or leaving. The fixture builds the view over its own
 * settings, queue history and fake hot keys, and the probe reaches the sidebar, search field and
 * save bar inside it. Whatever must already be stored, such as a limit or a queue, goes in before
 * open(). Results are read from the draft, the stored values and the counters behind the view's
 * callbacks.
 */
#include "SettingsViewProbe.h"
#include "SettingsViewTestFixture.h"

#include "shortcuts/ShortcutRecorderView.h"
#include "settings/pages/GoogleSheetsBridgeCard.h"
#include "settings/pages/QueueSettingsCard.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/pages/ShortcutRow.h"
#include "settings/pages/ShortcutSettingsPage.h"
#include "support/ShownText.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using Section = SettingsSection;
using testsupport::TypedKey;

namespace {

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
// Qt reports the Super key as Meta on Linux.
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

class SettingsViewTest : public testsupport::SettingsViewFixture {
protected:
    // Built anew for each call, because a probe holds a reference to the view and open() puts a
    // new view in its place.
    SettingsViewProbe probe() const { return SettingsViewProbe(*view); }
    QList<Section> listedSections() const { return probe().listedSections(); }
    QueueSettingsCard& queueCard()
    {
        // Selects the section only when there is no card yet, so a card already present is used
        // without a change of section.
        if (!view->queueCard())
            view->selectSection(Section::queue);
        return *view->queueCard();
    }
    ShortcutSettingsPage& shortcutPage()
    {
        if (!view->shortcutPage())
            view->selectSection(Section::shortcuts);
        return *view->shortcutPage();
    }
    QStringList hotKeyLines() const { return env.fakes.recorder->descriptions().filter(QStringLiteral("hotkey")); }
};

} // namespace

TEST_F(SettingsViewTest, TheSearchFiltersOnlyTheSidebar)
{
    open();
    view->selectSection(Section::shortcuts);
    // The query is trimmed and matched without regard to case, so "  PLAN \n" finds billing. The
    // match also looks beyond the hero title: "smart" finds the section titled "Google Sheets".
    const struct {
        QString query;
        QList<Section> expected;
    } cases[] = {
        {"", {Section::queue, Section::shortcuts, Section::account, Section::billing, Section::googleSheetsBridge}},
        {"  PLAN \n", {Section::billing}},
        {"smart", {Section::account, Section::billing, Section::googleSheetsBridge}},
        {"paste", {Section::queue}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        probe().typeSearch(c.query);
        // Asks the view for its filtered list first and then reads the sidebar rows, so a filter
        // that works but leaves stale rows behind is noticed.
        EXPECT_EQ(view->visibleSections(), c.expected);
        EXPECT_EQ(listedSections(), c.expected);
        EXPECT_EQ(probe().showsNoResults(), c.expected.isEmpty());
        // The hero and the page keep the selected section.
        EXPECT_EQ(probe().heroTitle(), "Shortcuts");
        EXPECT_NE(view->shortcutPage(), nullptr);
    }
}

TEST_F(SettingsViewTest, TheClearButtonShowsWhileThereIsSearchTextEvenBlanks)
{
    open();
    EXPECT_FALSE(probe().showsClearSearch());
    probe().typeSearch("  ");
    EXPECT_TRUE(probe().showsClearSearch());
    // Two blanks trim to nothing and filter nothing out, so the five sections stay, yet the field
    // holds text that the button can clear.
    EXPECT_EQ(view->visibleSections().size(), 5);
    probe().clickClearSearch();
    EXPECT_EQ(view->settingsSearch(), "");
    EXPECT_FALSE(probe().showsClearSearch());
}

TEST_F(SettingsViewTest, SelectingASectionInTheSidebarShowsItsHeroAndPageAndClearsTheMessage)
{
    open();
    // Alt+V is the default of Open Paste Panel, so giving it to the cut action makes the save fail
    // and leaves a message to clear.
    view->updateShortcut(Shortcut(Qt::Key_V, alt), ShortcutAction::cutToQueue);
    view->saveChanges();
    ASSERT_TRUE(view->error());
    // With no search typed the rows are queue, shortcuts, account, billing and Google Sheets, so
    // index 4 is the last one.
    probe().clickListed(4);
    EXPECT_EQ(view->selectedSection(), Section::googleSheetsBridge);
    EXPECT_EQ(probe().heroTitle(), "Google Sheets");
    EXPECT_NE(view->sheetsCard(), nullptr);
    EXPECT_FALSE(view->error());
    EXPECT_FALSE(probe().showsError());
    // The size is tested first so that a shorter list fails the check instead of reaching at(4),
    // which must not be called out of range.
    EXPECT_TRUE(listedSections().size() == 5 && probe().isListedSelected(4));
}

TEST_F(SettingsViewTest, TheSearchFieldSitsAtTheSidebarsMarginWithNoBandAboveIt)
{
    open();
    view->resize(980, 720);
    // The layout has to handle the new size before the geometry is read.
    QCoreApplication::processEvents();
    const QRect searchBox = probe().searchBoxGeometry();
    EXPECT_EQ(searchBox.topLeft(), QPoint(20, 20));
    // The margin comes off both sides: 286 - 40 = 246.
    EXPECT_EQ(searchBox.width(), 286 - 2 * 20);
}

TEST_F(SettingsViewTest, NoButtonOrLabelOfAnySectionTakesAnAmpersandForAMnemonic)
{
    open();
    for (Section section : SettingsSections::allCases()) {
        view->selectSection(section);
        QCoreApplication::processEvents();
        // A button takes a single ampersand in its text as the mark of a mnemonic and stores that
        // as its shortcut, so an empty shortcut shows that none was taken.
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            EXPECT_TRUE(button->shortcut().isEmpty()) << testsupport::shownText(button).toStdString();
        // A label's mnemonic works only through a buddy widget, so it is enough that there is
        // none.
        for (QLabel* label : view->findChildren<QLabel*>())
            EXPECT_EQ(label->buddy(), nullptr) << label->text().toStdString();
    }
}

TEST_F(SettingsViewTest, SaveIsEnabledOnlyWhileTheDraftDiffersFromTheStoredSettings)
{
    open();
    EXPECT_FALSE(probe().isSaveEnabled());
    // Return with nothing to save does nothing.
    testsupport::typeKey(*view, {Qt::Key_Return, 0xff0d, Qt::NoModifier, "\r"});
    EXPECT_EQ(closes, 0);

    // Edits are made and then undone one setting at a time: a difference left over from an earlier
    // step would keep Save enabled and hide a later control that fails to report its own.
    QueueSettingsCard& card = queueCard();
    card.unlimitedToggle->setChecked(true);
    EXPECT_TRUE(probe().isSaveEnabled());
    card.unlimitedToggle->setChecked(false);
    EXPECT_FALSE(view->hasPendingChanges()) << "on and off again is no change";
    // The limit goes from the default 10 to 11 and back, which must end as no change: the draft is
    // compared by value and not by whether it was touched.
    card.stepHistoryLimit(1);
    EXPECT_TRUE(view->hasPendingChanges());
    card.stepHistoryLimit(-1);
    card.deletePastedToggle->setChecked(true);
    EXPECT_TRUE(view->hasPendingChanges());
    card.deletePastedToggle->setChecked(false);
    view->updateShortcut(Shortcut(Qt::Key_C, alt | shift | ctrl), ShortcutAction::pasteAllInline);
    EXPECT_TRUE(probe().isSaveEnabled());
    // Nothing is stored for this action, so its stored value is the default, and setting that
    // default by hand brings the draft back to equal.
    view->updateShortcut(defaultShortcut(ShortcutAction::pasteAllInline), ShortcutAction::pasteAllInline);
    EXPECT_FALSE(probe().isSaveEnabled());
}

TEST_F(SettingsViewTest, AnUnlimitedStoredLimitShowsTenWithUnlimitedOnAndNoChange)
{
    // Written before open(), since showing the view is what loads the draft.
    AppSettings::setHistoryLimit(0, true);
    open();
    // The 0 stored along with unlimited is not shown. The draft offers 10 for when unlimited is
    // switched off, and this substitute must not count as an edit.
    EXPECT_EQ(view->draft().historyLimit, 10);
    EXPECT_TRUE(view->draft().historyLimitUnlimited);
    EXPECT_EQ(queueCard().stepperText(), "Unlimited");
    EXPECT_FALSE(view->hasPendingChanges());
}

TEST_F(SettingsViewTest, TheStepperStopsAtItsBoundsAndRestsWhileUnlimitedIsOn)
{
    // One step above the lower bound: the first click goes from 2 to 1 and the second has to stay
    // at 1.
    AppSettings::setHistoryLimit(2, false);
    open();
    QueueSettingsCard& card = queueCard();
    card.stepDownButton->click();
    card.stepDownButton->click();
    EXPECT_EQ(view->draft().historyLimit, 1);
    EXPECT_EQ(card.stepperText(), "1");

    // The same at the top, where 998 goes to 999 and stays. The view is already open, so the
    // changed store reaches the draft only through the reload.
    AppSettings::setHistoryLimit(998, false);
    view->reloadDraftSettings();
    // Fetched again instead of reusing the earlier reference, so the test does not depend on the
    // card outliving the reload.
    QueueSettingsCard& reloaded = queueCard();
    reloaded.stepUpButton->click();
    reloaded.stepUpButton->click();
    EXPECT_EQ(view->draft().historyLimit, 999);

    reloaded.unlimitedToggle->setChecked(true);
    EXPECT_FALSE(reloaded.isStepperEnabled());
    EXPECT_EQ(reloaded.stepperText(), "Unlimited");
    // Calls the step directly, past the disabled buttons, so the limit has to be protected in the
    // method too and not just by the state of the buttons.
    reloaded.stepHistoryLimit(-5);
    EXPECT_EQ(view->draft().historyLimit, 999) << "the limit keeps its last value";
    reloaded.unlimitedToggle->setChecked(false);
    EXPECT_TRUE(reloaded.isStepperEnabled());
    EXPECT_EQ(reloaded.stepperText(), "999");
}

TEST_F(SettingsViewTest, ValidationRefusesTheFirstFailingActionInSettingsOrder)
{
    // Actions are checked in settings order up to the first failure, and the message names the
    // other holder of the shortcut. Alt+C is the copy action's default, so giving it to
    // captureSmartSource fails at the copy action, which comes earlier, and names Smart Capture.
    // When pasteAllVertical holds it as well, the copy action has two rivals and the one declared
    // first is named.
    const struct {
        const char* name;
        QList<std::pair<ShortcutAction, Shortcut>> edits;
        // No message means that the save goes through. Extra modifiers count differently by key:
        // Ctrl+Q is refused but Shift+Ctrl+Q passes, while Tab is refused with Alt and with
        // Shift+Ctrl yet passes with Super.
        std::optional<QString> message;
    } cases[] = {
        {"another action's default", {{ShortcutAction::cutToQueue, Shortcut(Qt::Key_V, alt)}},
         "This shortcut is already assigned to Open Paste Panel."},
        {"the copy action's default, found at the copy action", {{ShortcutAction::captureSmartSource, Shortcut(Qt::Key_C, alt)}},
         "This shortcut is already assigned to Smart Capture from Selection."},
        {"three alike name the first other one in declaration order",
         {{ShortcutAction::pasteAllVertical, Shortcut(Qt::Key_C, alt)}, {ShortcutAction::captureSmartSource, Shortcut(Qt::Key_C, alt)}},
         "This shortcut is already assigned to Paste vertical / Fill Column."},
        {"Ctrl+Q", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Q, ctrl)}},
         "This shortcut conflicts with a system command (" + Shortcut(Qt::Key_Q, ctrl).displayString() + ")."},
        {"Ctrl+W", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_W, ctrl)}},
         "This shortcut conflicts with a system command (" + Shortcut(Qt::Key_W, ctrl).displayString() + ")."},
        {"Shift+Ctrl+Q passes", {{ShortcutAction::clearQueue, Shortcut(Qt::Key_Q, ctrl | shift)}}, std::nullopt},
        {"Super+Space", {{ShortcutAction::snipToQueue, Shortcut(Qt::Key_Space, super)}},
         "This shortcut conflicts with a system command (Spotlight/Input)."},
        {"Ctrl+Space", {{ShortcutAction::snipToQueue, Shortcut(Qt::Key_Space, ctrl)}},
         "This shortcut conflicts with a system command (Spotlight/Input)."},
        {"Super+Ctrl+Space passes", {{ShortcutAction::snipToQueue, Shortcut(Qt::Key_Space, ctrl | super)}}, std::nullopt},
        {"Alt+Tab", {{ShortcutAction::pasteAllInline, Shortcut(Qt::Key_Tab, alt)}},
         "This shortcut conflicts with a system command (Tab navigation)."},
        {"Shift+Ctrl+Tab", {{ShortcutAction::pasteAllInline, Shortcut(Qt::Key_Tab, ctrl | shift)}},
         "This shortcut conflicts with a system command (Tab navigation)."},
        {"Super+Tab passes", {{ShortcutAction::pasteAllInline, Shortcut(Qt::Key_Tab, super)}}, std::nullopt},
        {"no modifier", {{ShortcutAction::openPastePanel, Shortcut(Qt::Key_V, {})}},
         "A modifier key (Ctrl, Alt, Shift, or Super) is required."},
        {"Shift alone is a modifier", {{ShortcutAction::openPastePanel, Shortcut(Qt::Key_V, shift)}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows that pass do save, so the shortcuts in memory, the stored ones and the counter are
        // all reset. Otherwise the next view would load the last row's shortcuts, and the check
        // that nothing was written would find them.
        settings.customShortcuts.clear();
        platform::UserDefaults::standard().remove(AppSettings::shortcutsKey);
        closes = 0;
        open();
        for (const auto& [action, shortcut] : c.edits)
            view->updateShortcut(shortcut, action);
        view->saveChanges();
        EXPECT_EQ(view->error(), c.message);
        EXPECT_EQ(probe().showsError(), c.message.has_value());
        EXPECT_EQ(probe().errorText(), c.message.value_or(QString()));
        // A refused save must leave the window open, and an accepted one closes it exactly once.
        EXPECT_EQ(closes, c.message ? 0 : 1);
        if (c.message) {
            EXPECT_FALSE(stored(AppSettings::shortcutsKey)) << "nothing is written";
            EXPECT_TRUE(probe().isSaveEnabled()) << "Save stays enabled while the draft differs";
        }
    }
}

TEST_F(SettingsViewTest, AFailureAtTheSeventhActionLeavesEveryStoredSettingUntouched)
{
    open();
    view->setHistoryLimit(3);
    view->setDeletePastedQueueItems(true);
    view->updateShortcut(Shortcut(Qt::Key_X, alt | shift), ShortcutAction::cutToQueue);
    // The one invalid edit, a C without a modifier, belongs to an action late in the order. A save
    // that stored each value as soon as it passed would already have written something by the time
    // it got here.
    view->updateShortcut(Shortcut(Qt::Key_C, {}), ShortcutAction::captureSmartSource);
    view->saveChanges();
    EXPECT_EQ(view->error(), "A modifier key (Ctrl, Alt, Shift, or Super) is required.");
    EXPECT_FALSE(stored(AppSettings::shortcutsKey));
    EXPECT_FALSE(stored(AppSettings::historyLimitKey));
    EXPECT_FALSE(stored(AppSettings::deletePastedQueueItemsKey));
    // The shortcuts in memory must stay untouched as well, not only the stored keys checked above.
    EXPECT_TRUE(settings.customShortcuts.empty());
    EXPECT_EQ(view->draft().shortcut(ShortcutAction::cutToQueue), Shortcut(Qt::Key_X, alt | shift)) << "the draft stays as edited";
}

TEST_F(SettingsViewTest, SaveStoresAllNineTrimsTheQueueRegistersTheHotKeysAndCloses)
{
    // Must come before open(): it replaces the history manager, and the view is handed the one
    // that exists when it is made. Afterwards the view would trim a manager that is gone.
    storeQueue(20);
    shortcuts.setup();
    open();
    view->setHistoryLimit(5);
    view->setDeletePastedQueueItems(true);
    view->updateShortcut(Shortcut(Qt::Key_X, alt | shift), ShortcutAction::cutToQueue);
    // Drops the lines logged by the setup, so that the reload line found below can only come from
    // the save.
    log.lines.clear();
    view->saveChanges();

    EXPECT_EQ(closes, 1);
    // Only the cut action was edited, yet saving writes the whole draft, defaults included.
    EXPECT_EQ(settings.customShortcuts.size(), 9u) << "every action becomes a custom entry";
    EXPECT_EQ(stored(AppSettings::shortcutsKey)->toObject().size(), 9);
    EXPECT_EQ(stored(AppSettings::historyLimitKey), QJsonValue(5));
    EXPECT_EQ(stored(AppSettings::deletePastedQueueItemsKey), QJsonValue(true));
    // Trimming from 20 to 5 keeps the front of the queue and drops entries 5 to 19, both in memory
    // and in the store.
    EXPECT_EQ(history->items(), (QStringList{"entry 0", "entry 1", "entry 2", "entry 3", "entry 4"}));
    EXPECT_EQ(stored(HistoryManager::storageKey)->toArray().size(), 5);
    EXPECT_TRUE(log.lines.contains("[ShortcutManager] reloadShortcuts() — re-registering all hotkeys"));
    EXPECT_TRUE(env.fakes.hotKeys->registered.values().contains(Qt::ALT | Qt::SHIFT | Qt::Key_X));
    // The stored settings have caught up with the draft, so the comparison finds no difference.
    EXPECT_FALSE(view->hasPendingChanges());
}

TEST_F(SettingsViewTest, SavingWithUnlimitedStoresMinusOneAndKeepsTheWholeQueue)
{
    // A limit of 50 leaves 20 entries alone, so any entry missing at the end was lost by the save.
    AppSettings::setHistoryLimit(50, false);
    storeQueue(20);
    open();
    view->setHistoryLimitUnlimited(true);
    view->saveChanges();
    // Unlimited shares the key of the limit and is stored as -1, which overwrites the earlier 50.
    EXPECT_EQ(stored(AppSettings::historyLimitKey), QJsonValue(-1));
    EXPECT_EQ(history->items().size(), 20);
    EXPECT_EQ(closes, 1);
}

TEST_F(SettingsViewTest, CancelAndEscapeCloseWithoutWritingAndTheNextOpeningShowsTheStoredValues)
{
    // Both ways out must behave alike, so each runs the same checks on a view of its own.
    for (const char* way : {"Cancel", "Escape"}) {
        SCOPED_TRACE(way);
        closes = 0;
        open();
        view->setHistoryLimit(3);
        view->updateShortcut(Shortcut(Qt::Key_X, alt | shift), ShortcutAction::cutToQueue);
        if (QString(way) == "Cancel")
            probe().clickCancel();
        else
            testsupport::typeKey(*view, {Qt::Key_Escape, 0xff1b, Qt::NoModifier, {}});
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(stored(AppSettings::historyLimitKey));
        EXPECT_FALSE(stored(AppSettings::shortcutsKey));

        // The close callback only counts here, so hiding and showing the same view plays the next
        // opening. Showing loads the draft afresh, and the abandoned limit of 3 gives way to 10.
        view->hide();
        view->show();
        EXPECT_EQ(view->draft(), SettingsDraft::fromStored(settings));
        EXPECT_EQ(view->draft().historyLimit, 10);
    }
}

TEST_F(SettingsViewTest, ReturnInTheSearchFieldEndsTheEditWithoutSaving)
{
    open();
    // Leaves something to save; without a change Return would do nothing anyway and the check
    // below would prove little.
    view->setHistoryLimit(4);
    probe().typeInSearch({Qt::Key_Return, 0xff0d, Qt::NoModifier, "\r"});
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(stored(AppSettings::historyLimitKey));
    // The same key sent to the view itself saves and closes, so the difference lies in which
    // widget receives it.
    testsupport::typeKey(*view, {Qt::Key_Return, 0xff0d, Qt::NoModifier, "\r"});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stored(AppSettings::historyLimitKey), QJsonValue(4));
}

TEST_F(SettingsViewTest, AHotKeyAnotherProgramHoldsKeepsTheWindowOpenAndNamesTheAction)
{
    shortcuts.setup();
    // Makes the registration fail although validation passes, so the failure comes after the
    // settings have been written.
    env.fakes.hotKeys->takenByOthers.append(Qt::ALT | Qt::SHIFT | Qt::Key_X);
    open();
    view->updateShortcut(Shortcut(Qt::Key_X, alt | shift), ShortcutAction::cutToQueue);
    view->saveChanges();

    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view->error(), "Could not register " + Shortcut(Qt::Key_X, alt | shift).displayString()
                                 + " (Cut to Queue): another program may be using it.");
    EXPECT_TRUE(probe().showsError());
    EXPECT_EQ(settings.shortcut(ShortcutAction::cutToQueue), Shortcut(Qt::Key_X, alt | shift))
        << "the shortcut stays stored";
    // The new shortcut is already stored, so the draft equals the store and nothing is left to
    // save, even though the message is showing.
    EXPECT_FALSE(probe().isSaveEnabled());
}

TEST_F(SettingsViewTest, RecordingOrResettingARowClearsTheMessageTheQueueControlsDoNot)
{
    open();
    // Alt+V clashes with Open Paste Panel, which gives each part of the test a refused save to
    // start from. A failed ASSERT in here leaves only the lambda, not the test.
    const auto refuse = [this] {
        view->updateShortcut(Shortcut(Qt::Key_V, alt), ShortcutAction::cutToQueue);
        view->saveChanges();
        ASSERT_TRUE(view->error());
    };
    refuse();
    queueCard().stepHistoryLimit(1);
    queueCard().unlimitedToggle->setChecked(true);
    queueCard().deletePastedToggle->setChecked(true);
    EXPECT_TRUE(view->error()) << "the queue controls leave the message";

    ShortcutRow* row = shortcutPage().row(ShortcutAction::openPastePanel);
    // Resetting a row whose draft already is the default changes nothing but the message.
    const SettingsDraft before = view->draft();
    row->resetButton->click();
    EXPECT_FALSE(view->error());
    EXPECT_EQ(view->draft(), before);

    refuse();
    ShortcutRow* cut = shortcutPage().row(ShortcutAction::cutToQueue);
    // The click starts the recording, and the key typed next goes into the draft without a save.
    cut->recorder->click();
    testsupport::typeKey(*cut->recorder, {Qt::Key_K, 'k', Qt::ControlModifier | Qt::AltModifier, "k"});
    EXPECT_FALSE(view->error());
    EXPECT_EQ(view->draft().shortcut(ShortcutAction::cutToQueue), Shortcut(Qt::Key_K, ctrl | alt));
    cut->resetButton->click();
    EXPECT_EQ(view->draft().shortcut(ShortcutAction::cutToQueue), defaultShortcut(ShortcutAction::cutToQueue));
    // The recorder has to follow the draft, or the row would go on showing Ctrl+Alt+K after the
    // reset.
    EXPECT_EQ(cut->recorder->shortcut(), defaultShortcut(ShortcutAction::cutToQueue));
}

TEST_F(SettingsViewTest, AGlobalHotKeyIsRecordedInsteadOfFiredAndTheHotKeysComeBackAfterwards)
{
    shortcuts.setup();
    open();
    ShortcutRow* row = shortcutPage().row(ShortcutAction::snipToQueue);
    env.fakes.recorder->clear();
    row->recorder->click();
    EXPECT_TRUE(env.fakes.hotKeys->registered.isEmpty()) << "the hot keys are off while the recorder listens";
    // Alt+C is the copy action's default hot key. While it is registered the key would trigger
    // that action, so nothing may answer to it during a recording.
    EXPECT_FALSE(env.fakes.hotKeys->press(Qt::ALT | Qt::Key_C));

    testsupport::typeKey(*row->recorder, {Qt::Key_C, 'c', Qt::AltModifier, "c"});
    // The copy action still has Alt+C too: recording accepts a duplicate, and the clash is refused
    // only when saving.
    EXPECT_EQ(view->draft().shortcut(ShortcutAction::snipToQueue), Shortcut(Qt::Key_C, alt));
    EXPECT_EQ(env.fakes.hotKeys->registered.size(), 7) << "back once the recording ended";
    EXPECT_TRUE(log.lines.contains("[ShortcutManager] Hot keys paused while a shortcut is recorded"));

    // Leaving the page while recording also brings them back.
    row = shortcutPage().row(ShortcutAction::clearQueue);
    // No key is typed this time, so the recording ends only because its page is left. Without
    // handling for that, the hot keys would stay off.
    row->recorder->click();
    EXPECT_TRUE(env.fakes.hotKeys->registered.isEmpty());
    view->selectSection(Section::queue);
    EXPECT_EQ(env.fakes.hotKeys->registered.size(), 7);
}

TEST_F(SettingsViewTest, TheShortcutCardsListTheirActionsInOrder)
{
    open();
    QList<ShortcutAction> actions;
    for (ShortcutRow* row : shortcutPage().rows())
        actions.append(row->action());
    EXPECT_EQ(actions, ShortcutActions::settingsActions());
    // Seven and two rows: six and one dividers between them.
    const auto dividers = shortcutPage().findChildren<SettingsDivider*>();
    EXPECT_EQ(dividers.size(), 7);
    EXPECT_EQ(shortcutPage().row(ShortcutAction::copyToQueue)->recorder->labelText(),
              defaultShortcut(ShortcutAction::copyToQueue).displayString());
}

TEST_F(SettingsViewTest, TheSheetsCardShowsWhetherAContextIsHeldAndOpensTheStorePage)
{
    open();
    view->selectSection(Section::googleSheetsBridge);
    EXPECT_EQ(view->sheetsCard()->statusText(), "Not Connected");
    // An empty context is enough, since the status depends on whether one is held and not on what
    // it contains.
    sheetContext.latestContext = GoogleSheetsContext{};
    EXPECT_EQ(view->sheetsCard()->statusText(), "Connected");
    // The click ends in a callback that only counts here, so the test opens no page.
    view->sheetsCard()->connectButton->click();
    EXPECT_EQ(installPagesOpened, 1);
}
