/*
 * Checks which secure store gets selected and how the development store keeps its values. The
 * selection rule runs in both kinds of build, while the preprocessor switch decides whether the
 * development round trip or the release choice is compiled. The round trip works on a scoped
 * config folder with recording fakes, so its writes can be read back.
 */
#include "secure/SecureStore.h"

#include "secure/DevSecureStore.h"
#include "secure/SecretServiceSecureStore.h"
#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(SecureStoreSelection, OnlyTheExactModeDevInADevelopmentBuildSelectsTheDevelopmentStore)
{
    struct Row {
        std::optional<QString> mode;
        bool development;
    };
#if VENDRIGAL_DEV_SECURE_STORE
    const bool devBuild = true;
#else
    const bool devBuild = false;
#endif
    // The match is exact: "Dev" and "dev " with a trailing blank both miss, and "dev" itself
    // counts only when the switch is on.
    const Row rows[] = {
        {QString("dev"), devBuild}, {QString("Dev"), false}, {QString("production"), false},
        {QString(""), false},       {QString("dev "), false}, {std::nullopt, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(selectsDevelopmentSecureStore(row.mode), row.development) << row.mode.value_or("<none>").toStdString();
    // Compares addresses: both calls must hand back the same object.
    EXPECT_EQ(&makeSecureStore(), &makeSecureStore());
}

#if VENDRIGAL_DEV_SECURE_STORE

TEST(DevSecureStore, KeepsValuesInItsOwnSuiteUnderThePrefixWithoutLogging)
{
    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
    EXPECT_EQ(configuredSecureStoreMode(), QString("dev"));
    ASSERT_NE(dynamic_cast<DevSecureStore*>(&makeSecureStore()), nullptr);

    DevSecureStore store;
    // Opened by name rather than through the store, which pins both the suite and the key prefix.
    auto& suite = platform::UserDefaults::suite("com.user.Vendrigal.dev");
    EXPECT_TRUE(QCoro::waitFor(store.save("value", "smartAccountToken")));
    EXPECT_EQ(suite.string("dev.vendrigal.secure.smartAccountToken"), QString("value"));
    EXPECT_FALSE(platform::UserDefaults::standard().contains("dev.vendrigal.secure.smartAccountToken"));
    EXPECT_EQ(QCoro::waitFor(store.read("smartAccountToken")), QString("value"));
    EXPECT_TRUE(QCoro::waitFor(store.deleteValue("smartAccountToken")));
    EXPECT_EQ(QCoro::waitFor(store.read("smartAccountToken")), std::nullopt);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_TRUE(environment.fakes.secrets->calls().isEmpty());
}

#else

TEST(SecureStoreSelection, AReleaseBuildAlwaysUsesTheSecretService)
{
    EXPECT_EQ(configuredSecureStoreMode(), std::nullopt);
    EXPECT_NE(dynamic_cast<SecretServiceSecureStore*>(&makeSecureStore()), nullptr);
}

#endif
