#include "stores/AppSettings.h"
#include "system/ScopedPermissions.h"
#include "system/ShortcutManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::InputEvent;

namespace {

class ShortcutManagerTest : public testing::Test {
protected:
    void TearDown() override { manager.shutdown(); }

    QStringList registrations() const
    {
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
    EXPECT_EQ(manager.hotKeyRefs.size(), 7u);
    EXPECT_EQ(log.lines.first(), QStringLiteral("[ShortcutManager] setup() called"));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] Registered 'Clear Queue': ")
                                   + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                   + QStringLiteral(" (keysym=0xff08, mods=Control+Alt)")));
    EXPECT_EQ(log.lines.last(), QStringLiteral("[ShortcutManager] X11 hot key handler installed successfully"));
}

TEST_F(ShortcutManagerTest, TheRegistrationLineNamesTheKeysymAndTheXModifiersOfTheGrab)
{
    struct Case {
        ShortcutAction action;
        Shortcut shortcut;
        const char* grab;
    };
    const Case cases[] = {
        {ShortcutAction::copyToQueue, Shortcut(8, Shortcut::alt | Shortcut::shift), "keysym=0x63, mods=Shift+Alt"},
        {ShortcutAction::cutToQueue, Shortcut(96, Shortcut::super), "keysym=0xffc2, mods=Super"},  // F5
        {ShortcutAction::openPastePanel, Shortcut(49, Shortcut::ctrl), "keysym=0x20, mods=Control"}, // Space
        {ShortcutAction::snipToQueue, Shortcut(64, 0), "keysym=0xffce, mods=none"},                   // F17
    };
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
    fakes.hotKeys->takenByOthers.append({cut.keyCode, quint32(cut.modifiers)});
    manager.setup();
    EXPECT_EQ(manager.hotKeyRefs.size(), 6u);
    EXPECT_EQ(manager.hotKeyRefs.count(ShortcutAction::cutToQueue), 0u);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] FAILED to register 'Cut to Queue' status=10")));
    const Shortcut paste = defaultShortcut(ShortcutAction::openPastePanel);
    EXPECT_TRUE(fakes.hotKeys->press(paste.keyCode, quint32(paste.modifiers)));

    // Each reload tries the missing one again.
    EXPECT_EQ(manager.reloadShortcuts(), QList<ShortcutAction>{ShortcutAction::cutToQueue});
    fakes.hotKeys->takenByOthers.clear();
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    EXPECT_EQ(manager.hotKeyRefs.size(), 7u);
    EXPECT_TRUE(fakes.hotKeys->press(cut.keyCode, quint32(cut.modifiers)));
}

// A reload keeps the grab of every combination it does not change: a key pressed meanwhile is never lost.
TEST_F(ShortcutManagerTest, AReloadTouchesOnlyTheHotKeysWhoseCombinationChanged)
{
    manager.setup();
    fakes.recorder->clear();
    log.lines.clear();
    manager.reloadShortcuts();
    manager.reloadShortcuts();
    EXPECT_TRUE(fakes.recorder->descriptions().isEmpty()) << fakes.recorder->descriptions().join('\n').toStdString();
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
    EXPECT_EQ(log.lines.filter("[ShortcutManager] Kept '").size(), 14);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[ShortcutManager] Kept 'Clear Queue': ")
                                   + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                   + QStringLiteral(" (keysym=0xff08, mods=Control+Alt)")));
    EXPECT_EQ(log.lines.count("[ShortcutManager] X11 hot key handler installed successfully"), 2);
    EXPECT_TRUE(manager.eventHandlerInstalled);

    // Copy and Cut swap their keys, Open Paste Panel gets new ones: only those three are touched, and
    // each lets go of its old keys before any takes new ones.
    const Shortcut copy = defaultShortcut(ShortcutAction::copyToQueue);
    const Shortcut cut = defaultShortcut(ShortcutAction::cutToQueue);
    settings.customShortcuts[ShortcutAction::copyToQueue] = cut;
    settings.customShortcuts[ShortcutAction::cutToQueue] = copy;
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(12, Shortcut::ctrl | Shortcut::shift);
    fakes.recorder->clear();
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"hotkey unregister 1", "hotkey unregister 2", "hotkey unregister 3",
                           "hotkey register 1 Alt+x", "hotkey register 2 Alt+c", "hotkey register 3 Ctrl+Shift+q"}));
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
}

TEST_F(ShortcutManagerTest, ACustomShortcutReplacesTheDefaultAtTheNextReload)
{
    manager.setup();
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(12, Shortcut::ctrl | Shortcut::shift);
    manager.reloadShortcuts();

    EXPECT_EQ(fakes.hotKeys->registered.value(3), (platform::fake::FakeHotKeys::Combination{12, 1179648}));
    const Shortcut old = defaultShortcut(ShortcutAction::openPastePanel);
    EXPECT_FALSE(fakes.hotKeys->press(old.keyCode, quint32(old.modifiers)));
}

TEST_F(ShortcutManagerTest, APressIsDispatchedOnALaterTurnUnlessTheGateRefusesIt)
{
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
        permissions.set(c.operational, c.terminating);
        log.lines.clear();
        handedOver.clear();
        const Shortcut shortcut = defaultShortcut(c.action);
        ASSERT_TRUE(fakes.hotKeys->press(shortcut.keyCode, quint32(shortcut.modifiers)));
        EXPECT_EQ(log.lines, QStringList({c.logLine}));
        // The listener is never called from inside the key handling.
        EXPECT_TRUE(handedOver.isEmpty());
        EXPECT_EQ(fakes.time->pendingCount(), c.dispatched ? 1 : 0);
        fakes.time->runUntilIdle();
        EXPECT_EQ(handedOver, c.dispatched ? QList<ShortcutAction>{c.action} : QList<ShortcutAction>{});
    }
    QObject::disconnect(listener);
}

TEST_F(ShortcutManagerTest, SuspendedHotKeysAreOffUntilTheLastResumeAndReloadsWaitForIt)
{
    manager.setup();
    manager.suspendHotKeys();
    manager.suspendHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
    settings.customShortcuts[ShortcutAction::openPastePanel] = Shortcut(12, Shortcut::ctrl | Shortcut::shift);
    EXPECT_TRUE(manager.reloadShortcuts().isEmpty());
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty()) << "a reload while suspended registers nothing yet";
    manager.resumeHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty()) << "one suspension still holds";
    manager.resumeHotKeys();
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);
    EXPECT_EQ(fakes.hotKeys->registered.value(3), (platform::fake::FakeHotKeys::Combination{12, 1179648}));
    // An unmatched resume does nothing.
    manager.resumeHotKeys();
    EXPECT_EQ(fakes.hotKeys->registered.size(), 7);

    // Shut down meanwhile (the permission went away): the resume leaves them off.
    manager.suspendHotKeys();
    manager.shutdown();
    manager.resumeHotKeys();
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
}

TEST_F(ShortcutManagerTest, ShutdownUnregistersEveryHotKeyAndTheHandler)
{
    manager.setup();
    log.lines.clear();
    manager.shutdown();

    EXPECT_EQ(log.lines, QStringList({"[ShortcutManager] shutdown() — unregistering all hotkeys",
                                      "[ShortcutManager] unregisterGlobalHotKeys() — removing 7 hotkeys"}));
    EXPECT_TRUE(fakes.hotKeys->registered.isEmpty());
    EXPECT_TRUE(manager.hotKeyRefs.empty());
    EXPECT_FALSE(fakes.hotKeys->onHotKeyPressed);
}

TEST_F(ShortcutManagerTest, MatchesThePanelShortcutsIgnoringCapsLockWhileOperational)
{
    const quint32 capsLock = 1u << 16;
    const quint32 command = quint32(Shortcut::ctrl);
    const struct {
        quint16 keyCode;
        quint32 modifiers;
        ShortcutAction action;
        bool operational;
        bool expected;
    } cases[] = {
        {125, command, ShortcutAction::pasteAllVertical, true, true},
        {125, command | capsLock, ShortcutAction::pasteAllVertical, true, true},
        {125, command, ShortcutAction::pasteAllVertical, false, false},
        {125, command | quint32(Shortcut::shift), ShortcutAction::pasteAllVertical, true, false},
        {124, command, ShortcutAction::pasteAllVertical, true, false},
        {124, command, ShortcutAction::pasteAllInline, true, true},
    };
    for (const auto& c : cases) {
        permissions.set(c.operational, false);
        InputEvent event;
        event.type = InputEvent::Type::keyDown;
        event.keyCode = c.keyCode;
        event.modifierFlags = c.modifiers;
        EXPECT_EQ(manager.matches(event, c.action), c.expected)
            << c.keyCode << " " << c.modifiers << " " << rawValue(c.action).toStdString();
    }
}

} // namespace
