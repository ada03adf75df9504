#include "account/SmartBearerToken.h"

#include "account/SmartAccountManager.h"
#include "secure/SecretServiceSecureStore.h"
#include "common/DevConfig.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

StoredTokenReader fixedToken(std::optional<QString> token)
{
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
}

class SmartBearerTokenTest : public testing::Test {
protected:
    void SetUp() override
    {
        env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        env.unset("VENDRIGAL_INTERNAL_DEBUG");
        DevConfig::resetNoticesForTests();
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
};

} // namespace

TEST_F(SmartBearerTokenTest, TheTrimmedAccountTokenComesFirstThenTheDeveloperToken)
{
    const struct {
        std::optional<QString> stored;
        std::optional<QByteArray> developer;
        bool internalDebug;
        std::optional<SmartBearerToken> expected;
    } cases[] = {
        {" tok-1 \n", "dev-1", true, SmartBearerToken{"tok-1", "smart account token"}},
        {"tok-1", std::nullopt, false, SmartBearerToken{"tok-1", "smart account token"}},
        {" \t\n", " dev-1 ", true, SmartBearerToken{"dev-1", "development bearer token"}},
        {QString(), "dev-1", true, SmartBearerToken{"dev-1", "development bearer token"}},
        {std::nullopt, "dev-1", true, SmartBearerToken{"dev-1", "development bearer token"}},
        {std::nullopt, "dev-1", false, std::nullopt},
        {"  ", std::nullopt, true, std::nullopt},
        {std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = c.stored.value_or("<none>").toStdString() + " / "
            + c.developer.value_or("<none>").toStdString() + (c.internalDebug ? " / debug" : "");
        if (c.developer)
            env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", *c.developer);
        else
            env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        if (c.internalDebug)
            env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
        else
            env.unset("VENDRIGAL_INTERNAL_DEBUG");
        EXPECT_EQ(QCoro::waitFor(chooseSmartBearerToken(fixedToken(c.stored))), c.expected) << name;
    }
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains("tok-1")) << line.toStdString();
        EXPECT_FALSE(line.contains("dev-1")) << line.toStdString();
    }
}

TEST_F(SmartBearerTokenTest, TheAccountReaderTakesTheTokenFromTheKeyring)
{
    testsupport::FakeEnvironment environment;
    environment.fakes.secrets->setItem("com.vendrigal.secure", "smartAccountToken", "  tok-2 ");
    SecretServiceSecureStore store;
    SmartAccountManager manager(store);

    const auto token = QCoro::waitFor(chooseSmartBearerToken(storedAccountTokenReader(manager)));
    EXPECT_EQ(token, (SmartBearerToken{"tok-2", "smart account token"}));
}
