#include "account/SmartServiceEndpoints.h"

#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QNetworkRequest>
#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

constexpr auto refusedProxyLine = "SmartServiceEndpoints refused the proxy address override: a token goes only to "
                                  "https, or to http on a loopback host; using the built-in address";
constexpr auto refusedAccountLine = "SmartServiceEndpoints refused the account API address override: a token goes "
                                    "only to https, or to http on a loopback host; using the built-in address";

class SmartServiceEndpointsTest : public testing::Test {
protected:
    void SetUp() override
    {
        env.unset("VENDRIGAL_SMART_PROXY_URL");
        env.unset("VENDRIGAL_SMART_API_BASE_URL");
        SmartServiceEndpoints::resetNoticesForTests();
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
};

QString builtIn(const char* path)
{
    return SmartServiceEndpoints::builtInBaseURL() + QLatin1String(path);
}

} // namespace

TEST_F(SmartServiceEndpointsTest, TheBuiltInServiceIsHttpsWithAHostAndNoPath)
{
    const QUrl base(SmartServiceEndpoints::builtInBaseURL());
    EXPECT_EQ(base.scheme(), "https");
    EXPECT_FALSE(base.host().isEmpty());
    EXPECT_TRUE(base.path().isEmpty());
    EXPECT_EQ(SmartServiceEndpoints::builtInProxyURL().toString(), builtIn("/api/smart/openai-proxy"));
}

TEST_F(SmartServiceEndpointsTest, ProxyAddressComesFromTheEnvironmentThenTheDefaultThenTheBuiltInService)
{
    const struct {
        std::optional<QByteArray> environment;
        std::optional<QJsonValue> userDefault;
        QString expected;
        bool refusalLogged;
    } cases[] = {
        {std::nullopt, std::nullopt, builtIn("/api/smart/openai-proxy"), false},
        {"https://env.example.com/p", QJsonValue("https://defaults.example.com/p"), "https://env.example.com/p", false},
        {std::nullopt, QJsonValue("https://defaults.example.com/p"), "https://defaults.example.com/p", false},
        // Present but empty still wins over the user default, and then falls back to the built-in address.
        {"", QJsonValue("https://defaults.example.com/p"), builtIn("/api/smart/openai-proxy"), false},
        {std::nullopt, QJsonValue(42), builtIn("/api/smart/openai-proxy"), false},
        {"https://exa mple.com/p", std::nullopt, builtIn("/api/smart/openai-proxy"), false},
        {"http://127.0.0.1:4100/api/smart/openai-proxy", std::nullopt, "http://127.0.0.1:4100/api/smart/openai-proxy", false},
        {"http://localhost:4100/p", std::nullopt, "http://localhost:4100/p", false},
        {"http://[::1]:4100/p", std::nullopt, "http://[::1]:4100/p", false},
        {"http://example.invalid/p", std::nullopt, builtIn("/api/smart/openai-proxy"), true},
        {std::nullopt, QJsonValue("http://10.0.0.5/p"), builtIn("/api/smart/openai-proxy"), true},
        {"ftp://files.example.com/p", std::nullopt, builtIn("/api/smart/openai-proxy"), true},
        {"proxy.example.com/p", std::nullopt, builtIn("/api/smart/openai-proxy"), true},
        {"https:///p", std::nullopt, builtIn("/api/smart/openai-proxy"), true},
    };
    for (const auto& c : cases) {
        const std::string name = c.environment.value_or("<unset>").toStdString();
        if (c.environment)
            env.set("VENDRIGAL_SMART_PROXY_URL", *c.environment);
        else
            env.unset("VENDRIGAL_SMART_PROXY_URL");
        if (c.userDefault)
            UserDefaults::standard().set("SmartProxyURL", *c.userDefault);
        else
            UserDefaults::standard().remove("SmartProxyURL");
        SmartServiceEndpoints::resetNoticesForTests();
        log.lines.clear();

        EXPECT_EQ(SmartServiceEndpoints::proxyURL().toString(), c.expected) << name;
        EXPECT_EQ(log.count(refusedProxyLine), c.refusalLogged ? 1 : 0) << name;
    }
}

TEST_F(SmartServiceEndpointsTest, ARefusedOverrideIsLoggedOncePerRunWithoutTheAddress)
{
    env.set("VENDRIGAL_SMART_PROXY_URL", "http://user:secret@example.invalid/p");
    EXPECT_EQ(SmartServiceEndpoints::proxyURL(), SmartServiceEndpoints::builtInProxyURL());
    EXPECT_EQ(SmartServiceEndpoints::proxyURL(), SmartServiceEndpoints::builtInProxyURL());
    EXPECT_EQ(log.lines, QStringList{refusedProxyLine});
}

TEST_F(SmartServiceEndpointsTest, AccountBaseComesFromTheFirstNonEmptyOverride)
{
    EXPECT_EQ(SmartServiceEndpoints::accountAPIBaseURL(), SmartServiceEndpoints::builtInBaseURL());
    UserDefaults::standard().set("SmartAPIBaseURL", "https://defaults.example.com");
    env.set("VENDRIGAL_SMART_API_BASE_URL", "");
    EXPECT_EQ(SmartServiceEndpoints::accountAPIBaseURL(), "https://defaults.example.com");
    env.set("VENDRIGAL_SMART_API_BASE_URL", " https://env.example.com/ ");
    EXPECT_EQ(SmartServiceEndpoints::accountAPIBaseURL(), " https://env.example.com/ ") << "taken unchanged";
    UserDefaults::standard().set("SmartAPIBaseURL", "");
    env.unset("VENDRIGAL_SMART_API_BASE_URL");
    EXPECT_EQ(SmartServiceEndpoints::accountAPIBaseURL(), SmartServiceEndpoints::builtInBaseURL());
}

TEST_F(SmartServiceEndpointsTest, AccountAddressesAppendThePathAsTextAndKeepTheTokenOnAllowedHosts)
{
    const struct {
        QByteArray base;
        std::optional<QString> expected;
        bool refusalLogged;
    } cases[] = {
        {"https://api.example.com", "https://api.example.com/api/smart/account", false},
        {"https://api.example.com/", "https://api.example.com//api/smart/account", false},
        {"http://127.0.0.1:4200", "http://127.0.0.1:4200/api/smart/account", false},
        {"http://example.invalid", builtIn("/api/smart/account"), true},
        {"https://exa mple.com", std::nullopt, false},
    };
    for (const auto& c : cases) {
        env.set("VENDRIGAL_SMART_API_BASE_URL", c.base);
        SmartServiceEndpoints::resetNoticesForTests();
        log.lines.clear();
        const auto url = SmartServiceEndpoints::accountAPIURL("/api/smart/account");
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.expected) << c.base.constData();
        EXPECT_EQ(log.count(refusedAccountLine), c.refusalLogged ? 1 : 0) << c.base.constData();
    }
}

TEST_F(SmartServiceEndpointsTest, TokensGoOnlyToHttpsOrToHttpOnALoopbackHost)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.example.com/p", true},  {"HTTPS://API.example.com/p", true}, {"http://127.0.0.1:80/p", true},
        {"http://127.4.5.6/p", true},         {"http://LOCALHOST:9/p", true},      {"http://[::1]:9/p", true},
        {"http://api.example.com/p", false},  {"http://localhost.example.com/p", false},
        {"http://10.0.0.1/p", false},         {"http://[::ffff:8.8.8.8]/p", false}, {"ftp://127.0.0.1/p", false},
        {"https:///p", false},                {"/api/smart/openai-proxy", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartServiceEndpoints::mayCarryToken(QUrl(c.url)), c.allowed) << c.url;
}

TEST_F(SmartServiceEndpointsTest, AuthorizeSetsTheBearerAndFollowsOnlySameOriginRedirects)
{
    QNetworkRequest request(QUrl("https://api.example.com/p"));
    ASSERT_TRUE(SmartServiceEndpoints::authorize(request, "tok-1"));
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::SameOriginRedirectPolicy));

    QNetworkRequest plain(QUrl("http://api.example.com/p"));
    EXPECT_FALSE(SmartServiceEndpoints::authorize(plain, "tok-1"));
    EXPECT_FALSE(plain.hasRawHeader("Authorization"));
}
