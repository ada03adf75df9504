#include "E2EHarness.h"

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

TEST(AppLaunchTest, SigintAlsoEndsTheProgramInOrder)
{
    e2e::VendrigalProcess app;
    app.start();
    ASSERT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete."));
    ::kill(static_cast<pid_t>(app.pid()), SIGINT);
    EXPECT_EQ(app.waitForExit(), 0);
}

} // namespace
