#include "support/E2EHarness.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The lines of `all` that appear in `expected`, in the order they were printed.
QStringList inOrder(const QStringList& all, const QStringList& expected)
{
    QStringList seen;
    for (const QString& line : all)
        if (expected.contains(line))
            seen.append(line);
    return seen;
}

TEST(AppLaunchTest, LaunchesInOrderAndShutsDownCleanlyOnSigterm)
{
    e2e::VendrigalProcess app;
    app.start();
    ASSERT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete. isOperational="))
        << app.lines().join('\n').toStdString() << app.standardError().toStdString();

    const QStringList launch = {
        "[AppDelegate] didFinishLaunching",
        "[AppDelegate] starting LocalBridgeServer immediately",
        "Vendrigal DevConfig:",
        "- debugMenuEnabled=false",
        "- internalDebugOverrideEnabled=false",
        "- smartAIClientMode=openai",
        "- hasDevBearerToken=false",
        "[AppDelegate] startMainAppWorkflow entered",
        "[AppDelegate] LocalBridgeServer should already be running",
    };
    EXPECT_EQ(inOrder(app.lines(), launch), launch);
    const QStringList launchedAt = app.linesStartingWith("[AppDelegate] Vendrigal build launched at ");
    ASSERT_EQ(launchedAt.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(^\[AppDelegate\] Vendrigal build launched at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000$)")
                    .match(launchedAt.first())
                    .hasMatch());
    EXPECT_LT(app.lines().indexOf(launchedAt.first()), app.lines().indexOf("Vendrigal DevConfig:"));

    const qsizetype beforeShutdown = app.lines().size();
    EXPECT_EQ(app.terminate(), 0) << app.standardError().toStdString();
    const QStringList shutdown = {
        "[ShortcutManager] shutdown() — unregistering all hotkeys",
        "LocalBridgeServer stopped",
    };
    EXPECT_EQ(inOrder(app.lines().mid(beforeShutdown), shutdown), shutdown) << app.lines().join('\n').toStdString();
}

TEST(AppLaunchTest, ASecondCopyOnTheSameSettingsSaysSoAndQuits)
{
    e2e::VendrigalProcess first;
    first.start();
    ASSERT_TRUE(first.waitForLineStartingWith("[AppDelegate] Launch complete."));

    e2e::VendrigalProcess second(first.configDir());
    second.start();
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_EQ(second.lines(), QStringList{"[AppDelegate] Vendrigal is already running for " + first.configDir()
                                          + "; this copy quits"});
    EXPECT_EQ(first.linesStartingWith("[AppDelegate] Vendrigal is already running").size(), 0);

    // Once the first has ended, the next copy runs.
    EXPECT_EQ(first.terminate(), 0);
    e2e::VendrigalProcess third(first.configDir());
    third.start();
    EXPECT_TRUE(third.waitForLineStartingWith("[AppDelegate] Launch complete."));
    EXPECT_EQ(third.terminate(), 0);
}

TEST(AppLaunchTest, SigintAlsoEndsTheProgramInOrder)
{
    e2e::VendrigalProcess app;
    app.start();
    ASSERT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete."));
    ::kill(static_cast<pid_t>(app.pid()), SIGINT);
    EXPECT_EQ(app.waitForExit(), 0);
}

} // namespace

namespace {

// Without an X11 session (another Qt platform), or on the X server of a Wayland session, the program runs
// without acting on other applications: the permission is missing, the hot keys are off, and it still
// ends cleanly.
TEST(AppLaunchTest, RunsDegradedWithoutAnX11SessionAndEndsOnSigterm)
{
    const struct {
        const char* name;
        QString qtPlatform;
        QString waylandDisplay;
    } cases[] = {
        {"offscreen platform", QStringLiteral("offscreen"), {}},
        {"X server of a Wayland session", QStringLiteral("xcb"), QStringLiteral("wayland-vendrigal-test")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::VendrigalProcess app;
        if (!c.waylandDisplay.isEmpty())
            app.environment().insert(QStringLiteral("WAYLAND_DISPLAY"), c.waylandDisplay);
        app.start(c.qtPlatform);
        ASSERT_TRUE(app.waitForLine("[AppDelegate] Launch complete. isOperational=false canAX=false"))
            << app.lines().join('\n').toStdString() << app.standardError().toStdString();
        EXPECT_TRUE(app.lines().contains("[PermissionManager] ax=false screen=" + QString(c.qtPlatform == "xcb" ? "true" : "false")
                                         + " operational=false"))
            << app.lines().join('\n').toStdString();
        if (c.qtPlatform == "offscreen") {
            EXPECT_EQ(app.linesStartingWith("[ShortcutManager] FAILED to register").size(), 7);
            EXPECT_TRUE(app.linesStartingWith("[ShortcutManager] Registered").isEmpty());
        }
        EXPECT_EQ(app.terminate(), 0) << app.standardError().toStdString();
    }
}

} // namespace
