#include "E2EHarness.h"
#include "X11Display.h"

#include "app/Shortcut.h"
#include "app/ShortcutAction.h"
#include "platform/KeyCodes.h"
#include "platform/x11/X11HotKeys.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(GlobalHotKeysTest, TheProgramRegistersTheSevenHotKeysAndHearsThem)
{
    e2e::VendrigalProcess app;
    app.start();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("[ShortcutManager] Carbon event handler installed successfully")))
        << app.lines().join('\n').toStdString();
    EXPECT_EQ(app.linesStartingWith(QStringLiteral("[ShortcutManager] Registered '")).size(), 7);
    EXPECT_TRUE(app.lines().contains(QStringLiteral("[ShortcutManager] Registered 'Clear Queue': ")
                                     + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                     + QStringLiteral(" (keyCode=51, mods=2304)")));

    ASSERT_EQ(e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+v")}), 0);
    EXPECT_TRUE(app.waitForLineStartingWith(QStringLiteral("[ShortcutManager] Carbon hotkey fired: Open Paste Panel | operational=")))
        << app.lines().join('\n').toStdString();
    EXPECT_EQ(app.terminate(), 0);
}

TEST(GlobalHotKeysTest, AHotKeyAnotherClientHoldsIsLeftOut)
{
    e2e::X11Display display;
    ASSERT_TRUE(display.isValid());
    // Another program already grabbed Alt+C.
    platform::x11::X11HotKeys other(display.connection, display.root);
    ASSERT_EQ(other.registerHotKey(1, platform::KeyCode::c, platform::ModifierFlag::option), 0);

    e2e::VendrigalProcess app;
    app.start();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("[ShortcutManager] Carbon event handler installed successfully")));
    EXPECT_TRUE(app.lines().contains(QStringLiteral("[ShortcutManager] FAILED to register 'Copy to Queue' status=10")));
    EXPECT_EQ(app.linesStartingWith(QStringLiteral("[ShortcutManager] Registered '")).size(), 6);
    EXPECT_EQ(app.terminate(), 0);
}

} // namespace
