#include "support/E2EHarness.h"
#include "X11Display.h"

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"
#include "platform/x11/X11HotKeys.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString handlerInstalled = QStringLiteral("[ShortcutManager] X11 hot key handler installed successfully");

// Starts the program and waits until its hot keys are settled: registered at launch, and once more when
// the permission monitor finds the program operational.
void startAndSettle(e2e::VendrigalProcess& app)
{
    app.start();
    ASSERT_TRUE(app.waitForLineStartingWith(QStringLiteral("[AppDelegate] Launch complete. isOperational=")))
        << app.lines().join('\n').toStdString();
    ASSERT_TRUE(e2e::waitUntil([&] { return app.lines().count(handlerInstalled) >= 2; }, 5s))
        << app.lines().join('\n').toStdString();
}

// The registration lines of the round whose opening line is at `start`.
QStringList registrationRound(const QStringList& lines, qsizetype start)
{
    QStringList found;
    for (qsizetype i = start + 1; i < lines.size() && lines.at(i) != handlerInstalled; ++i) {
        for (const char* kind : {"[ShortcutManager] Registered '", "[ShortcutManager] Kept '", "[ShortcutManager] FAILED"})
            if (lines.at(i).startsWith(QLatin1String(kind)))
                found.append(lines.at(i));
    }
    return found;
}
QStringList launchRound(const QStringList& lines)
{
    return registrationRound(lines, lines.indexOf(QStringLiteral("[ShortcutManager] setup() called")));
}
QStringList lastRound(const QStringList& lines)
{
    return registrationRound(lines, lines.lastIndexOf(QStringLiteral("[ShortcutManager] reloadShortcuts() — re-registering all hotkeys")));
}

TEST(GlobalHotKeysTest, TheProgramRegistersTheSevenHotKeysAndHearsThem)
{
    e2e::VendrigalProcess app;
    startAndSettle(app);
    const QStringList atLaunch = launchRound(app.lines());
    EXPECT_EQ(atLaunch.filter(QStringLiteral("[ShortcutManager] Registered '")).size(), 7);
    EXPECT_TRUE(atLaunch.contains(QStringLiteral("[ShortcutManager] Registered 'Clear Queue': ")
                                  + defaultShortcut(ShortcutAction::clearQueue).displayString()
                                  + QStringLiteral(" (keysym=0xff08, mods=Control+Alt)")));
    // The permission monitor's reload right after the launch changes nothing: no hot key is let go, so
    // none pressed meanwhile is lost.
    EXPECT_EQ(lastRound(app.lines()).filter(QStringLiteral("[ShortcutManager] Kept '")).size(), 7)
        << app.lines().join('\n').toStdString();

    ASSERT_EQ(e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+v")}), 0);
    EXPECT_TRUE(app.waitForLineStartingWith(QStringLiteral("[ShortcutManager] X11 hotkey fired: Open Paste Panel | operational=")))
        << app.lines().join('\n').toStdString();
    EXPECT_EQ(app.terminate(), 0);
}

TEST(GlobalHotKeysTest, AHotKeyAnotherClientHoldsIsLeftOut)
{
    e2e::X11Display display;
    ASSERT_TRUE(display.isValid());
    // Another program already grabbed Alt+C.
    platform::x11::X11HotKeys other(display.connection, display.root);
    ASSERT_EQ(other.registerHotKey(1, Qt::ALT | Qt::Key_C), 0);

    e2e::VendrigalProcess app;
    startAndSettle(app);
    const QStringList atLaunch = launchRound(app.lines());
    EXPECT_EQ(atLaunch.size(), 7);
    EXPECT_EQ(atLaunch.first(), QStringLiteral("[ShortcutManager] FAILED to register 'Copy to Queue' status=10"));
    EXPECT_EQ(atLaunch.filter(QStringLiteral("[ShortcutManager] Registered '")).size(), 6);
    // The reload tries the missing one again and keeps the others.
    const QStringList reloaded = lastRound(app.lines());
    EXPECT_EQ(reloaded.first(), QStringLiteral("[ShortcutManager] FAILED to register 'Copy to Queue' status=10"));
    EXPECT_EQ(reloaded.filter(QStringLiteral("[ShortcutManager] Kept '")).size(), 6);
    EXPECT_EQ(app.terminate(), 0);
}

TEST(GlobalHotKeysTest, AfterALayoutSwitchTheHotKeysFireOnTheirNewKeys)
{
    // Alt+Q copies. On the French layout Q sits where the US layout has A.
    e2e::VendrigalProcess app;
    QFile settings(QDir(app.configDir()).filePath(QStringLiteral("com.vendrigal.Vendrigal.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"customShortcuts": {"copyToQueue": {"keyCode": 12, "modifierRaw": 524288}}, "shortcutDefaultsVersion": 2})");
    settings.close();
    startAndSettle(app);

    e2e::KeyboardLayout french(QStringLiteral("fr"));
    ASSERT_TRUE(french.ok);
    // The program grabs its hot keys again once it hears of the new layout: Alt+Q until it fires.
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+q")});
            return app.waitForLineStartingWith(QStringLiteral("[ShortcutManager] X11 hotkey fired: Copy to Queue | "), 500ms);
        },
        10s))
        << app.lines().join('\n').toStdString();
    EXPECT_EQ(app.terminate(), 0);
}

} // namespace
