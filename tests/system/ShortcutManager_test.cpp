/*
 * Tests the global hot keys from the settings to the signal that hands an action over. Setup reads
 * each action's shortcut from the settings and registers it under a fixed identifier with the fake
 * platform; reloads then bring the registrations in line with changed settings. A press passes a
 * gate that looks at the permission flags, and what gets through is queued on the clock before the
 * signal is sent. The last test covers the panel's own shortcuts, which are matched against key
 * events without any registration.
 */
#include "stores/AppSettings.h"
#include "system/ScopedPermissions.h"
#include "system/ShortcutManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::InputEvent;

namespace {

// The settings are built after the temporary folder and the manager comes last, so it starts from
// default shortcuts and everything it refers to outlives it. The flags begin as operational and
// not terminating, which lets presses and matches through unless a test changes them.
class ShortcutManagerTest : public testing::Test {
protected:
    // Also runs after tests that have shut the manager down themselves, so a second shutdown has
    // to be harmless.
    void TearDown() override { manager.shutdown(); }

    QStringList registrations() const
    {
        // Entries for "hotkey unregister" do not contain this text, so removals are not mixed in.
        return fakes.recorder->descriptions().filter(QStringLiteral("hotkey register"));
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    PermissionManager permissionManager;
    testsupport::ScopedPermissions permissions{permissionManager, true, false};
    testsupport::LogCapture log;
    AppSettings settings;
    ShortcutManager manager{settings, permissionManager};
};

TEST_F(ShortcutManagerTest, SetupRegistersTheSevenDefaultHotKeysInOrder)
{
    manager.setup();

    // Identifiers 1 to 7, each with its modifiers and the key's keysym.
    EXPECT_EQ(registrations(), QStringList({
                                   "hotkey register 1 Alt+c",
                                   "hotkey register 2 Alt+x",
                                   "hotkey register 3 Alt+v",
                                   "hotkey register 4 Ctrl+Alt+BackSpace",
                                   "hotkey register 5 Alt+s",
                                   "hotkey register 6 Alt+Shift+s",
                                   "hotkey register 7 Alt+Shift+c",
                               }));
    // One reference is kept for each hot key the platform accepted; a refused one has no entry, as
    // the test with the taken combination shows.
    EXPECT_EQ(manager.hotKeyRefs.size(), 7u);
    EXPECT_EQ(log.lines.first(), QStringLiteral("[ShortcutManager] setup() called"));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] Registered 'Clear Queue': ")
                                   + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                   + QStringLiteral(" (keysym=BackSpace, mods=Control+Alt)")));
    EXPECT_EQ(log.lines.last(), QStringLiteral("[ShortcutManager] X11 hot key handler installed successfully"));
}

// The description comes from the platform; the recording fake names the keysym where X11 gives its number.
TEST_F(ShortcutManagerTest, TheRegistrationLineNamesTheCombinationAsTheDesktopTakesIt)
{
    struct Case {
        ShortcutAction action;
        Shortcut shortcut;
        const char* grab;
    };
    const Case cases[] = {
        {ShortcutAction::copyToQueue, Qt::ALT | Qt::SHIFT | Qt::Key_C, "keysym=c, mods=Shift+Alt"},
        {ShortcutAction::cutToQueue, Qt::META | Qt::Key_F5, "keysym=F5, mods=Super"},
        {ShortcutAction::openPastePanel, Qt::CTRL | Qt::Key_Space, "keysym=space, mods=Control"},
        {ShortcutAction::snipToQueue, Shortcut(Qt::Key_F17, {}), "keysym=F17, mods=none"},
    };
    // The settings are changed before setup, so the first registration already uses them and no
    // reload is needed.
    for (const Case& c : cases)
        settings.customShortcuts[c.action] = c.shortcut;

    manager.setup();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.grab);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] Registered '%1': %2 (%3)")
                                           .arg(title(c.action), c.shortcut.displayString(), QLatin1String(c.grab))))
            << log.lines.join('\n').toStdString();
    }
}

TEST_F(ShortcutManagerTest, AHotKeyHeldByAnotherClientIsLeftOutAndTheOthersStillWork)
{
    const Shortcut cut = defaultShortcut(ShortcutAction::cutToQueue);
    // The fake refuses this combination as if another program held it, which has to be arranged
    // before setup asks for it.
    fakes.hotKeys->takenByOthers.append(cut.combination());
    manager.setup();
    EXPECT_EQ(manager.hotKeyRefs.size(), 6u);
    EXPECT_EQ(manager.hotKeyRefs.count(ShortcutAction::cutToQueue), 0u);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] FAILED to register 'Cut to Queue' status=10")));
    const Shortcut paste = defaultShortcut(ShortcutAction::openPastePanel);
    // Open Paste Panel is registered after the refused Cut to Queue, so this press shows that
    // setup went on past the failure.
    EXPECT_TRUE(fakes.hotKeys->press(paste.combination()));

    // Each reload tries the missing one again.
    EXPECT_EQ(manager.reloadShortcuts(), QList<ShortcutAction>{ShortcutAction::cutToQueue});
    fakes.hotKeys->takenByOthers.clear();
    // The returned list names the actions that could not be registered; empty means that none
    // failed.
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    EXPECT_EQ(manager.hotKeyRefs.size(), 7u);
    EXPECT_TRUE(fakes.hotKeys->press(cut.combination()));
}

// A reload keeps the grab of every combination it does not change: a key pressed meanwhile is never lost.
TEST_F(ShortcutManagerTest, AReloadTouchesOnlyTheHotKeysWhoseCombinationChanged)
{
    manager.setup();
    // Forgets what setup recorded, so the empty list below speaks for the two reloads alone.
    fakes.recorder->clear();
    log.lines.clear();
    manager.reloadShortcuts();
    manager.reloadShortcuts();
    EXPECT_TRUE(fakes.recorder->descriptions().isEmpty()) << fakes.recorder->descriptions().join('\n').toStdString();
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
    // Two reloads of seven unchanged hot keys write 2 x 7 = 14 lines.
    EXPECT_EQ(log.lines.filter("[ShortcutManager] Kept '").size(), 14);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] Kept 'Clear Queue': ")
                                   + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                   + QStringLiteral(" (keysym=BackSpace, mods=Control+Alt)")));
    // The log was cleared after setup, so both lines come from the reloads: the handler line is
    // written even when no registration changes.
    EXPECT_EQ(log.lines.count("[ShortcutManager] X11 hot key handler installed successfully"), 2);
    EXPECT_TRUE(manager.eventHandlerInstalled);

    // Copy and Cut swap their keys, Open Paste Panel gets new ones: only those three are touched, and
    // each lets go of its old keys before any takes new ones.
    const Shortcut copy = defaultShortcut(ShortcutAction::copyToQueue);
    const Shortcut cut = defaultShortcut(ShortcutAction::cutToQueue);
    settings.customShortcuts[ShortcutAction::copyToQueue] = cut;
    settings.customShortcuts[ShortcutAction::cutToQueue] = copy;
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    fakes.recorder->clear();
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    // Identifier 1 asks for Alt+X, which identifier 2 held until now, and the other way round. Had
    // each been released and registered in turn, the first would have asked for keys the manager
    // itself still held. The four unchanged hot keys do not appear at all.
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"hotkey unregister 1", "hotkey unregister 2", "hotkey unregister 3",
                           "hotkey register 1 Alt+x", "hotkey register 2 Alt+c", "hotkey register 3 Ctrl+Shift+q"}));
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
}

TEST_F(ShortcutManagerTest, ACustomShortcutReplacesTheDefaultAtTheNextReload)
{
    manager.setup();
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    manager.reloadShortcuts();

    // The identifier belongs to the action, not to the keys: Open Paste Panel stays number 3 with
    // its new combination.
    EXPECT_EQ(fakes.hotKeys->registered.value(3), Qt::CTRL | Qt::SHIFT | Qt::Key_Q);
    const Shortcut old = defaultShortcut(ShortcutAction::openPastePanel);
    // A press nobody has registered returns false, so the old keys are gone and not merely joined
    // by the new ones.
    EXPECT_FALSE(fakes.hotKeys->press(old.combination()));
}

TEST_F(ShortcutManagerTest, APressIsDispatchedOnALaterTurnUnlessTheGateRefusesIt)
{
    // Without the operational mode Copy to Queue is refused while Open Paste Panel still goes
    // through. Terminating refuses even the panel, although the operational flag is on in that
    // row.
    const struct {
        bool operational;
        bool terminating;
        ShortcutAction action;
        bool dispatched;
        const char* logLine;
    } cases[] = {
        {true, false, ShortcutAction::copyToQueue, true,
         "[ShortcutManager] X11 hotkey fired: Copy to Queue | operational=true terminating=false"},
        {false, false, ShortcutAction::copyToQueue, false,
         "[ShortcutManager] X11 hotkey fired: Copy to Queue | operational=false terminating=false"},
        {false, false, ShortcutAction::openPastePanel, true,
         "[ShortcutManager] X11 hotkey fired: Open Paste Panel | operational=false terminating=false"},
        {true, true, ShortcutAction::openPastePanel, false,
         "[ShortcutManager] X11 hotkey fired: Open Paste Panel | operational=true terminating=true"},
    };
    QList<ShortcutAction> handedOver;
    const QMetaObject::Connection listener = QObject::connect(
        &manager, &ShortcutManager::actionTriggered, [&handedOver](ShortcutAction action) { handedOver.append(action); });
    manager.setup();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logLine);
        // The flags change after setup, so the gate has to read them at each press and not when
        // the keys are registered.
        permissions.set(c.operational, c.terminating);
        log.lines.clear();
        handedOver.clear();
        const Shortcut shortcut = defaultShortcut(c.action);
        // True in the refused cases as well: the hot key stays registered and the press arrives,
        // and only then does the gate decide.
        ASSERT_TRUE(fakes.hotKeys->press(shortcut.combination()));
        // Comparing the whole log shows that a refused press writes this one line and no other;
        // its two flags tell why nothing followed.
        EXPECT_EQ(log.lines, QStringList({c.logLine}));
        // The listener is never called from inside the key handling.
        EXPECT_TRUE(handedOver.isEmpty());
        // The hand-over is the single entry on the clock. A refused press queues nothing, so no
        // action can turn up late once the flags change.
        EXPECT_EQ(fakes.time->pendingCount(), c.dispatched ? 1 : 0);
        fakes.time->runUntilIdle();
        EXPECT_EQ(handedOver, c.dispatched ? QList<ShortcutAction>{c.action} : QList<ShortcutAction>{});
    }
    // The listener writes to a list that ends with this function, while the manager lives on into
    // the teardown.
    QObject::disconnect(listener);
}

TEST_F(ShortcutManagerTest, SuspendedHotKeysAreOffUntilTheLastResumeAndReloadsWaitForIt)
{
    manager.setup();
    manager.suspendHotKeys();
    // Suspensions are counted, so two callers can overlap without the first to finish switching
    // the keys back on for both.
    manager.suspendHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    // An empty result here does not mean that the keys are registered, only that no registration
    // failed; the work is put off until the last resume.
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty()) << "a reload while suspended registers nothing yet";
    manager.resumeHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty()) << "one suspension still holds";
    manager.resumeHotKeys();
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
    // The final resume registers from the current settings, so the shortcut changed during the
    // suspension takes effect without another reload.
    EXPECT_EQ(fakes.hotKeys->registered.value(3), Qt::CTRL | Qt::SHIFT | Qt::Key_Q);
    // An unmatched resume does nothing.
    manager.resumeHotKeys();
    // Had the extra resume taken the count below zero, the next suspension would no longer switch
    // the keys off.
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);

    // Shut down meanwhile (the permission went away): the resume leaves them off.
    manager.suspendHotKeys();
    manager.shutdown();
    // This resume matches the suspension and brings the count back to zero, yet registers nothing:
    // shutdown outranks a pending resume, and hot keys return only with a new setup.
    manager.resumeHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
}

TEST_F(ShortcutManagerTest, ShutdownUnregistersEveryHotKeyAndTheHandler)
{
    manager.setup();
    log.lines.clear();
    manager.shutdown();

    // The number in the second line is the count of registered hot keys, here the seven that setup
    // had put in.
    EXPECT_EQ(log.lines, QStringList({"[ShortcutManager] shutdown() — unregistering all hotkeys",
                                      "[ShortcutManager] unregisterGlobalHotKeys() — removing 7 hotkeys"}));
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
    EXPECT_TRUE(manager.hotKeyRefs.empty());
    // The callback is cleared as well, so the platform keeps no way to call into a manager that
    // has been shut down.
    EXPECT_FALSE(fakes.hotKeys->onHotKeyPressed);
}

TEST_F(ShortcutManagerTest, MatchesThePanelShortcutsIgnoringCapsLockWhileOperational)
{
    // Qt has no Caps Lock modifier: the keyboard group switch stands for a modifier a shortcut never holds.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers group = Qt::GroupSwitchModifier;
    // The first two rows differ only in the group switch, which is ignored. Shift and the keypad
    // flag do count, so the comparison cannot simply look for the wanted modifiers among those
    // held. The last two rows send the same keys for two actions, of which one matches.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ShortcutAction action;
        bool operational;
        bool expected;
    } cases[] = {
        {Qt::Key_Down, ctrl, ShortcutAction::pasteAllVertical, true, true},
        {Qt::Key_Down, ctrl | group, ShortcutAction::pasteAllVertical, true, true},
        {Qt::Key_Down, ctrl, ShortcutAction::pasteAllVertical, false, false},
        {Qt::Key_Down, ctrl | Qt::ShiftModifier, ShortcutAction::pasteAllVertical, true, false},
        {Qt::Key_Down, ctrl | Qt::KeypadModifier, ShortcutAction::pasteAllVertical, true, false},
        {Qt::Key_Right, ctrl, ShortcutAction::pasteAllVertical, true, false},
        {Qt::Key_Right, ctrl, ShortcutAction::pasteAllInline, true, true},
    };
    for (const auto& c : cases) {
        // Setup is never called in this test: a match rests on the settings and the operational
        // flag, not on registered hot keys.
        permissions.set(c.operational, false);
        InputEvent event;
        event.type = InputEvent::Type::keyDown;
        event.key = c.key;
        event.modifiers = c.modifiers;
        EXPECT_EQ(manager.matches(event, c.action), c.expected)
            << c.key << " " << c.modifiers.toInt() << " " << rawValue(c.action).toStdString();
    }
}

} // namespace
