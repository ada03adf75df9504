/*
 * Checks the developer switches that DevConfig reads from environment variables and user defaults,
 * and the notices it logs when it ignores or honours them. Each notice is printed once until
 * resetNoticesForTests is called, however often or from however many threads the setting is read.
 * The tests therefore compare both the returned value and the number of log lines. The last two
 * tests fix the exact order of the launch summary.
 */
#include "common/DevConfig.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using testsupport::LogCapture;
using testsupport::ScopedConfigDir;
using testsupport::ScopedEnv;

namespace {

class DevConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Variables set in the shell that runs the tests would change the results, so each test
        // begins without them.
        for (const char* name : {"VENDRIGAL_ENABLE_DEBUG_MENU", "VENDRIGAL_INTERNAL_DEBUG", "VENDRIGAL_SMART_AI_CLIENT",
                                 "VENDRIGAL_SMART_DEV_BEARER_TOKEN"})
            env.unset(name);
        // The record of printed notices outlives a single test, so an earlier test could otherwise
        // suppress a notice expected here.
        DevConfig::resetNoticesForTests();
    }

    ScopedConfigDir config;
    ScopedEnv env;
    LogCapture log;
};

TEST_F(DevConfigTest, EnvFlagAcceptsOnlyOneTrueOrYesInAnyCase)
{
    // Case does not matter but the match is exact: a space before or after the 1 makes the flag
    // false, and so does "on".
    const struct {
        QByteArray value;
        bool expected;
    } cases[] = {
        {"1", true},    {"true", true}, {"TRUE", true}, {"Yes", true}, {"yEs", true},
        {" 1", false},  {"1 ", false},  {"on", false},  {"2", false},  {"", false}, {"0", false}, {"false", false},
    };
    for (const auto& c : cases) {
        env.set("VENDRIGAL_ENABLE_DEBUG_MENU", c.value);
        EXPECT_EQ(DevConfig::envFlag("VENDRIGAL_ENABLE_DEBUG_MENU"), c.expected) << c.value.constData();
    }
    env.unset("VENDRIGAL_ENABLE_DEBUG_MENU");
    EXPECT_FALSE(DevConfig::envFlag("VENDRIGAL_ENABLE_DEBUG_MENU"));
}

TEST_F(DevConfigTest, DebugMenuNeedsBothSwitchesAndNoticesOnce)
{
    EXPECT_FALSE(DevConfig::isDebugMenuEnabled());
    EXPECT_TRUE(log.lines.isEmpty()) << "no switch, no notice";

    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "yes");
    EXPECT_FALSE(DevConfig::isDebugMenuEnabled());
    // The repeated call gives the same answer without a second notice.
    EXPECT_FALSE(DevConfig::isDebugMenuEnabled());
    EXPECT_EQ(log.count("Debug menu flag ignored in release build without internal debug flag"), 1);

    env.set("VENDRIGAL_INTERNAL_DEBUG", "TRUE");
    EXPECT_TRUE(DevConfig::isDebugMenuEnabled());
    EXPECT_TRUE(DevConfig::isDebugMenuEnabled());
    EXPECT_EQ(log.count("Debug menu enabled in release by internal debug flag"), 1);
    // The refusal and the permission are separate notices, each printed once, which makes two
    // lines in all.
    EXPECT_EQ(log.lines.size(), 2);

    env.unset("VENDRIGAL_ENABLE_DEBUG_MENU");
    EXPECT_FALSE(DevConfig::isDebugMenuEnabled()) << "the internal switch alone enables nothing";
}

TEST_F(DevConfigTest, EachNoticeIsPrintedOnceWhenManyThreadsAskAtOnce)
{
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "dev-token");
    for (int round = 0; round < 20; ++round) {
        // Makes both notices due again, so every round is a new race between the eight threads.
        // Without it only the first round could print anything.
        DevConfig::resetNoticesForTests();
        log.lines.clear();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([] {
                DevConfig::isDebugMenuEnabled();
                DevConfig::smartDevBearerToken();
            });
        }
        // All threads must have finished before the log is read or cleared for the next round.
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(log.count("Debug menu flag ignored in release build without internal debug flag"), 1) << round;
        ASSERT_EQ(log.count("Dev bearer token ignored in release build"), 1) << round;
    }
}

TEST_F(DevConfigTest, MockClientIsRefusedOnceFromEitherSource)
{
    platform::UserDefaults::standard().set("SmartAIClientMode", "MOCK");
    EXPECT_EQ(DevConfig::smartAIClientMode(), SmartAIClientMode::openai);
    // Removed so that the next request can come only from the environment. Both sources share one
    // notice, so the count stays at one after the second refusal.
    platform::UserDefaults::standard().remove("SmartAIClientMode");
    env.set("VENDRIGAL_SMART_AI_CLIENT", "Mock");
    EXPECT_EQ(DevConfig::smartAIClientMode(), SmartAIClientMode::openai);
    EXPECT_EQ(log.count("MockSmartAIClient ignored in release build"), 1);

    env.set("VENDRIGAL_SMART_AI_CLIENT", "openai");
    DevConfig::resetNoticesForTests();
    EXPECT_EQ(DevConfig::smartAIClientMode(), SmartAIClientMode::openai);
    // The log was not cleared, so the one line counted is the earlier one. A new notice would make
    // it two.
    EXPECT_EQ(log.count("MockSmartAIClient ignored in release build"), 1) << "no notice without a mock request";
}

TEST_F(DevConfigTest, DevBearerTokenTable)
{
    // Surrounding white space is trimmed, and a value that is blank after trimming counts as
    // absent. The environment comes before the defaults, so "  env-token\n" gives "env-token" even
    // though the defaults hold a token too. A notice is due only when a real token is refused, not
    // when there was none.
    const struct {
        const char* name;
        std::optional<QByteArray> environment;
        std::optional<QString> defaults;
        bool internalDebug;
        std::optional<QString> expected;
        bool notice;
    } cases[] = {
        {"nothing anywhere", std::nullopt, std::nullopt, true, std::nullopt, false},
        {"environment wins", QByteArray("  env-token\n"), QString("defaults-token"), true, QString("env-token"), false},
        {"defaults when environment blank", QByteArray("   "), QString(" defaults-token "), true, QString("defaults-token"), false},
        {"refused without internal debug", std::nullopt, QString("defaults-token"), false, std::nullopt, true},
        {"spaces only count as none", QByteArray(" \t "), QString("  "), false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevConfig::resetNoticesForTests();
        log.lines.clear();
        // Each row sets or removes all three inputs, because values from the row before would
        // otherwise still apply. The fourth row, for example, needs the internal switch that the
        // third one set to be off.
        if (c.environment)
            env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", *c.environment);
        else
            env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        if (c.defaults)
            platform::UserDefaults::standard().set("SmartDevBearerToken", *c.defaults);
        else
            platform::UserDefaults::standard().remove("SmartDevBearerToken");
        if (c.internalDebug)
            env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
        else
            env.unset("VENDRIGAL_INTERNAL_DEBUG");

        EXPECT_EQ(DevConfig::smartDevBearerToken(), c.expected);
        // Asked twice to show that a refusal stays a refusal and is still logged only once.
        EXPECT_EQ(DevConfig::smartDevBearerToken(), c.expected);
        EXPECT_EQ(log.count("Dev bearer token ignored in release build"), c.notice ? 1 : 0);
        // No log line may contain the token itself, whether it was accepted or refused.
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains("token\"") || line.contains("defaults-token") || line.contains("env-token"));
    }
}

TEST_F(DevConfigTest, LaunchSummaryPutsEachNoticeAboveTheLineThatCausedIt)
{
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_SMART_AI_CLIENT", "mock");
    platform::UserDefaults::standard().set("SmartDevBearerToken", "secret-value");

    // Reading a setting can log its notice, and that happens before the setting's own line is
    // written. The summary only says whether a token is present, not what it is.
    DevConfig::logLaunchSummary();

    const QStringList expected = {
        "Vendrigal DevConfig:",
        "Debug menu flag ignored in release build without internal debug flag",
        "- debugMenuEnabled=false",
        "- internalDebugOverrideEnabled=false",
        "MockSmartAIClient ignored in release build",
        "- smartAIClientMode=openai",
        "Dev bearer token ignored in release build",
        "- hasDevBearerToken=false",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(DevConfigTest, LaunchSummaryWithBothDebugSwitches)
{
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "yes");
    env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "abc");

    DevConfig::logLaunchSummary();
    // The summary has already printed the menu notice, so this call must add no line to the list
    // below.
    DevConfig::isDebugMenuEnabled();

    const QStringList expected = {
        "Vendrigal DevConfig:",
        "Debug menu enabled in release by internal debug flag",
        "- debugMenuEnabled=true",
        "- internalDebugOverrideEnabled=true",
        "- smartAIClientMode=openai",
        "- hasDevBearerToken=true",
    };
    EXPECT_EQ(log.lines, expected);
}

} // namespace
