/*
 * Runs the preview client against a local fake service that answers for a primary and a fallback
 * model, and checks requests, results, errors and log lines. A call reads the token, refuses to
 * send without one or without labels, asks the primary model, and turns to the fallback after
 * failures other than an account refusal or after too few usable values. The proxy address reaches
 * the client through an environment variable set before it is built. When a test ends, the fixture
 * searches its log for the account token.
 */
#include "smartfill/ai/OpenAISmartAIClient.h"

#include "SmartFillFixtures.h"
#include "account/SmartServiceEndpoints.h"
#include "account/SmartServiceTransport.h"
#include "common/DescribedError.h"
#include "common/JsonObjectReader.h"
#include "support/QtTestPrinters.h"
#include "smartfill/model/SmartFillUXError.h"
#include "smartfill/SmartAIClientError.h"
#include "account/SmartServiceDecodingError.h"
#include "support/FakeAIService.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <gtest/gtest.h>

using namespace fixtures;
using namespace std::chrono_literals;
using testsupport::FakeAIService;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;

namespace {

const QString token = QStringLiteral("test-token-8f2c61");
// These names follow the client's constants, but expected log lines below spell out gpt-4o-mini
// and gpt-5-mini, so a change of model has to be made in both places.
const QString primary = QString::fromLatin1(OpenAISmartAIClient::primaryModel);
const QString fallback = QString::fromLatin1(OpenAISmartAIClient::fallbackModel);

// The captured value lives in the lambda and not in the coroutine's frame. That works because a
// QCoro task starts at once and value is read before any suspension; a co_await placed in front of
// the read would need the reader to outlive the wait.
StoredTokenReader fixedToken(std::optional<QString> value)
{
    return [value]() -> QCoro::Task<std::optional<QString>> { co_return value; };
}

// The first header doubles as the active field name. The list always holds the product page, even
// when another source or none is selected, which lets a test vary the selection alone.
SmartFillRequest rowRequest(const QStringList& headers, std::optional<SmartSource> selected = productPage())
{
    return request(SmartFillMode::row, selected, {productPage()}, context(headers.value(0), headers));
}

QStringList valuesOf(const SmartFillResult& result)
{
    QStringList values;
    for (const PreviewItem& item : result.items)
        values.append(item.value);
    return values;
}

QString thrownText(const std::exception_ptr& error)
{
    return DescribedError::text(error);
}

class OpenAISmartAIClientTest : public testing::Test {
protected:
    // Keeps the machine's own settings out of the tests: a developer token or debug switch in the
    // real environment could change which token is sent, and a system proxy could catch the
    // requests to the local servers.
    OpenAISmartAIClientTest()
    {
        env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        env.unset("VENDRIGAL_INTERNAL_DEBUG");
        network.setProxy(QNetworkProxy::NoProxy);
        SmartServiceEndpoints::resetNoticesForTests();
    }

    // Runs after the test body and before the members go, so the captured log is still there to
    // search. Tests of this fixture thereby also check that the account token stays out of the
    // log.
    ~OpenAISmartAIClientTest() override
    {
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains(token)) << "the token was logged: " << line.toStdString();
    }

    std::unique_ptr<OpenAISmartAIClient> clientFor(const FakeAIService& fake, std::optional<QString> stored = token,
                                                   std::chrono::milliseconds timeout = 20s)
    {
        env.set("VENDRIGAL_SMART_PROXY_URL", fake.url().toEncoded());
        return std::make_unique<OpenAISmartAIClient>(network, fixedToken(stored), timeout);
    }

    testsupport::TaskOutcome<SmartFillResult> run(OpenAISmartAIClient& client, const SmartFillRequest& r)
    {
        return testsupport::awaitOutcome(client.generatePreview(r));
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    QNetworkAccessManager network;
    FakeAIService service;
};

} // namespace

TEST_F(OpenAISmartAIClientTest, APreviewIsAskedOfThePrimaryModelAndBuiltInLabelOrder)
{
    const QString sourceID = productPage().id.toString(QUuid::WithoutBraces).toLower();
    QJsonObject price = FakeAIService::item("Price", "¥3,240");
    price.insert("sourceID", sourceID);
    QJsonObject name = FakeAIService::item("Product Name", "Kyoto Matcha Set");
    name.insert("sourceID", "not-a-uuid");
    // The reply lists Price first while the headers ask for Product Name first, so the order
    // checked below must come from the headers.
    service.setReply(primary, FakeAIService::previewReply({price, name}));
    auto client = clientFor(service);
    const SmartFillRequest r = rowRequest({"Product Name", "Price"});

    const auto outcome = run(*client, r);
    ASSERT_TRUE(outcome.value) << thrownText(outcome.error).toStdString();
    const SmartFillResult& result = *outcome.value;
    EXPECT_EQ(result.requestID, r.id);
    EXPECT_EQ(result.mode, SmartFillMode::row);
    EXPECT_EQ(valuesOf(result), (QStringList{"Kyoto Matcha Set", "¥3,240"}));
    EXPECT_EQ(result.items[0].sourceID, std::nullopt) << "a source id that is no UUID";
    EXPECT_EQ(result.items[1].sourceID, productPage().id);
    EXPECT_NE(result.items[0].id, result.items[1].id);
    EXPECT_FALSE(result.items[0].id.isNull());
    EXPECT_EQ(service.requestedModels(), QStringList{primary});

    // The whole log is compared, so an added, missing or moved line fails the test. C7 and
    // activeColumn=3 name the same column, counted from 1, and rawTextChars counts UTF-16 units,
    // as QString::size does.
    const QStringList expectedLog = {
        "OpenAISmartAIClient request started: mode=row",
        "OpenAISmartAIClient proxy URL: " + service.url().toString(),
        "OpenAISmartAIClient source count: 1",
        "OpenAISmartAIClient target context: activeCell=C7, activeRow=7, activeColumn=3, fieldName=Product Name, headers=2",
        "OpenAISmartAIClient source 1: title=Kyoto Matcha Set, rawTextChars=" + QString::number(productPage().rawText.size()),
        "OpenAISmartAIClient auth: smart account token",
        "OpenAISmartAIClient sending request with model: gpt-4o-mini",
        "OpenAISmartAIClient response received from model: gpt-4o-mini",
        "OpenAISmartAIClient decoded preview item count: 2, model=gpt-4o-mini, modelUsableValues=2",
    };
    EXPECT_EQ(log.lines, expectedLog);
}

TEST_F(OpenAISmartAIClientTest, WithoutATokenNothingIsSent)
{
    auto client = clientFor(service, QStringLiteral(" \n "));
    const auto outcome = run(*client, rowRequest({"Price"}));
    const auto error = outcome.errorAs<SmartAIClientError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SmartAIClientError::Kind::authRequired);
    // The 401 is the client's own: no connection was opened, so no server can have sent it. A
    // stored token of white space alone counts as missing.
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(error->message(), "Missing Smart Account token.");
    EXPECT_EQ(service.server().connectionCount(), 0);
    EXPECT_EQ(log.lines.last(), "OpenAISmartAIClient auth: none");
}

TEST_F(OpenAISmartAIClientTest, TheDeveloperTokenStandsInForAMissingAccountToken)
{
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", " dev-token-1 ");
    service.setReply(primary, FakeAIService::previewReply({FakeAIService::item("Price", "1")}));
    auto client = clientFor(service, std::nullopt);
    ASSERT_TRUE(run(*client, rowRequest({"Price"})).value);
    EXPECT_EQ(service.requests().at(0).header("Authorization"), "Bearer dev-token-1");
    EXPECT_TRUE(log.lines.contains("OpenAISmartAIClient auth: development bearer token"));
}

TEST_F(OpenAISmartAIClientTest, ARequestWithoutLabelsIsRefusedBeforeAnythingIsSent)
{
    auto client = clientFor(service);
    // A token and a source are present, so the blank headers are what stops the call.
    const auto outcome = run(*client, rowRequest({" ", ""}));
    const auto error = outcome.errorAs<SmartFillUXError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SmartFillUXError::Kind::sheetContextRequired);
    EXPECT_EQ(service.server().connectionCount(), 0);
}

TEST_F(OpenAISmartAIClientTest, StatusesAndRepliesMapToErrorsAndDecideTheFallback)
{
    const QByteArray upgradeBody = R"({"error":"payment_required","message":"Out of credits","upgradeUrl":"https://vendrigal.example/upgrade"})";
    // A 401 or 402 ends the call, since the fallback would go out with the same token; the other
    // rows ask the fallback. For a 402 the text comes from message, then error, then the raw body.
    // Line breaks in server text become spaces, as in upstream exploded. JSON inside a code fence
    // is refused like prose, as the fence is not stripped.
    const struct {
        const char* name;
        HttpReply reply;
        QString primaryError; // the start of the primary model's error text
        bool fallbackAsked;
        // Rows keep 20 s unless they set their own; the hanging reply uses 300 ms so that the
        // time-out is reached quickly.
        std::chrono::milliseconds timeout = 20s;
    } cases[] = {
        {"401", HttpReply::withStatus(401, "Token expired"),
         "Smart Fill authorization required. Status 401. Token expired", false},
        {"402 with message and upgrade address", HttpReply::withStatus(402, upgradeBody).header("Content-Type", "application/json"),
         "Smart Fill subscription required. Status 402. Out of credits", false},
        {"402 with only an error", HttpReply::withStatus(402, R"({"error":"plan_required"})"),
         "Smart Fill subscription required. Status 402. plan_required", false},
        {"402 with plain text", HttpReply::withStatus(402, "Payment required"),
         "Smart Fill subscription required. Status 402. Payment required", false},
        {"500", HttpReply::withStatus(500, "upstream\nexploded"), "Smart Fill proxy failed with status 500. upstream exploded",
         true},
        {"429", HttpReply::withStatus(429, ""), "Smart Fill proxy failed with status 429. ", true},
        {"empty choices", HttpReply::json(R"({"choices":[]})"),
         "Smart Fill proxy response did not include message content.", true},
        {"content that is not JSON", FakeAIService::chatReply("Sure! The price is 3,240 yen."),
         "The reply could not be decoded as OpenAIPreviewResponse: not JSON", true},
        {"content in a code fence", FakeAIService::chatReply("```json\n{\"items\":[]}\n```"),
         "The reply could not be decoded as OpenAIPreviewResponse: not JSON", true},
        {"a value of the wrong type", FakeAIService::chatReply(R"({"items":[{"label":"Price","value":3240}]})"),
         "The reply could not be decoded as OpenAIPreviewResponse: key \"items\": key \"value\" is not a string", true},
        {"a chat reply without content", HttpReply::json(R"({"choices":[{"message":{"content":null}}]})"),
         "The reply could not be decoded as SmartChatResponse: key \"choices\": key \"message\": key \"content\" is missing",
         true},
        {"a body that is not JSON", HttpReply::ok("<html>gateway</html>", "text/html"),
         "The reply could not be decoded as SmartChatResponse: not JSON", true},
        {"a dropped connection", HttpReply::dropped(), "", true},
        {"a hang past the time-out", HttpReply::hanging(), "The request timed out.", true, 300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        FakeAIService fake;
        fake.setReply(primary, c.reply);
        // The fallback fails with a text of its own, so the thrown error shows which model it came
        // from.
        fake.setReply(fallback, HttpReply::withStatus(503, "fallback down"));
        auto client = clientFor(fake, token, c.timeout);

        const auto outcome = run(*client, rowRequest({"Price"}));
        ASSERT_TRUE(outcome.error);
        const QStringList primaryLines = log.lines.filter("OpenAISmartAIClient primary model error: ");
        ASSERT_EQ(primaryLines.size(), 1);
        // An empty expected text matches any message, so the dropped connection is checked for
        // having failed and for the fallback, not for its wording.
        EXPECT_TRUE(primaryLines[0].startsWith("OpenAISmartAIClient primary model error: " + c.primaryError))
            << primaryLines[0].toStdString();

        QStringList models = fake.requestedModels();
        models.removeDuplicates(); // a dropped connection may be resent by the network layer
        if (c.fallbackAsked) {
            EXPECT_EQ(models, (QStringList{primary, fallback}));
            EXPECT_EQ(thrownText(outcome.error), "Smart Fill proxy failed with status 503. fallback down")
                << "the fallback's error is thrown";
            EXPECT_TRUE(log.lines.contains("OpenAISmartAIClient retrying with fallback model gpt-5-mini"));
            EXPECT_TRUE(log.lines.contains("OpenAISmartAIClient fallback model error: Smart Fill proxy failed with status "
                                           "503. fallback down"));
        } else {
            EXPECT_EQ(models, QStringList{primary});
            EXPECT_EQ("OpenAISmartAIClient primary model error: " + thrownText(outcome.error), primaryLines[0]);
        }
    }
}

TEST_F(OpenAISmartAIClientTest, ASubscriptionRefusalCarriesTheUpgradeAddress)
{
    service.setReply(primary, HttpReply::withStatus(402, R"({"message":"Upgrade","upgradeUrl":"https://vendrigal.example/up"})"));
    auto client = clientFor(service);
    const auto error = run(*client, rowRequest({"Price"})).errorAs<SmartAIClientError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SmartAIClientError::Kind::subscriptionRequired);
    EXPECT_EQ(error->status(), 402);
    EXPECT_EQ(error->upgradeURL(), QString("https://vendrigal.example/up"));

    // The same client is asked again with the reply replaced. A body that is no JSON has no
    // address to carry, so the optional is empty and does not hold an empty text.
    service.setReply(primary, HttpReply::withStatus(402, "Payment required"));
    const auto plain = run(*client, rowRequest({"Price"})).errorAs<SmartAIClientError>();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->upgradeURL(), std::nullopt);
}

TEST_F(OpenAISmartAIClientTest, AFailedPrimaryRequestIsAnsweredByTheFallbackModel)
{
    service.setReply(primary, HttpReply::withStatus(500, "busy"));
    service.setReply(fallback, FakeAIService::previewReply({FakeAIService::item("Price", "¥3,240")}));
    auto client = clientFor(service);
    const auto outcome = run(*client, rowRequest({"Price"}));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(valuesOf(*outcome.value), QStringList{"¥3,240"});
    EXPECT_EQ(service.requestedModels(), (QStringList{primary, fallback}));
    // A missing key would read as 0, so this also shows that the primary model is sent a
    // temperature.
    EXPECT_EQ(service.body(0).value("temperature").toDouble(), 0.1);
    EXPECT_FALSE(service.body(1).contains("temperature")) << "the gpt-5 models take no temperature";
    EXPECT_EQ(service.requests().at(1).header("Authorization"), "Bearer " + token.toUtf8()) << "the same token";
}

TEST_F(OpenAISmartAIClientTest, LowConfidenceAnswersAreAskedAgainOfTheFallbackModel)
{
    // The rows fit a limit of one quarter usable values, with a quarter itself accepted: 1 of 4
    // and 2 of 8 stand, while 1 of 5 (0.2) and 2 of 9 (about 0.22) are asked again. With no usable
    // value the fallback is asked if the source has text; 0 of 3 without text stands, as another
    // model would have nothing more to read.
    const struct {
        int expected;
        int usable;
        bool sourceText;
        bool fallbackAsked;
    } cases[] = {
        {4, 1, true, false}, {5, 1, true, true}, {3, 0, true, true}, {3, 0, false, false},
        {1, 1, true, false}, {8, 2, true, false}, {9, 2, true, true}, {1, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable << " of " << c.expected << (c.sourceText ? "" : ", no source text"));
        FakeAIService fake;
        QStringList headers;
        QJsonArray primaryItems;
        QJsonArray fallbackItems;
        for (int i = 0; i < c.expected; ++i) {
            headers.append(QString("Field %1").arg(i + 1));
            primaryItems.append(i < c.usable ? FakeAIService::item(headers.last(), "p")
                                             : FakeAIService::item(headers.last(), "", false));
            fallbackItems.append(FakeAIService::item(headers.last(), "f"));
        }
        fake.setReply(primary, FakeAIService::previewReply(primaryItems));
        fake.setReply(fallback, FakeAIService::previewReply(fallbackItems));
        auto client = clientFor(fake);
        // The text contains none of the Field labels, so local extraction cannot fill the gaps.
        // Just the selection is changed; the listed product page keeps its text, which shows that
        // the selected source's text is what counts.
        const SmartSource selected = source(7, "Notes", c.sourceText ? "Nothing relevant here" : " \n ");

        const auto outcome = run(*client, rowRequest(headers, selected));
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(fake.requestedModels(), (c.fallbackAsked ? QStringList{primary, fallback} : QStringList{primary}));
        EXPECT_EQ(outcome.value->items.value(0).value, c.fallbackAsked ? "f" : (c.usable ? "p" : ""));
    }
}

TEST_F(OpenAISmartAIClientTest, ALowConfidencePrimaryAnswerStandsWhenTheFallbackFails)
{
    // Neither answer is usable, N/A included, so this is 0 of 2 and the fallback is asked. The
    // count goes by the model's own answers: with the price later found in the page it would be 1
    // of 2, enough to stand.
    service.setReply(primary, FakeAIService::previewReply({FakeAIService::item("Colour", "", false),
                                                            FakeAIService::item("Price", "N/A")}));
    service.setReply(fallback, HttpReply::withStatus(500, "fallback broke"));
    auto client = clientFor(service);
    const auto outcome = run(*client, rowRequest({"Colour", "Price"}));
    // The fallback's error is logged but not thrown here, unlike after a failed primary request,
    // because there is a result to return.
    ASSERT_TRUE(outcome.value) << thrownText(outcome.error).toStdString();
    EXPECT_EQ(valuesOf(*outcome.value), (QStringList{"", "¥3,240"})) << "the primary result, its price from the page";
    EXPECT_EQ(service.requestedModels(), (QStringList{primary, fallback}));
    EXPECT_TRUE(log.lines.contains(
        "OpenAISmartAIClient primary model returned low-confidence preview; retrying with gpt-5-mini"));
    EXPECT_TRUE(log.lines.contains("OpenAISmartAIClient fallback model error: Smart Fill proxy failed with status 500. "
                                   "fallback broke; using primary preview"));
}

TEST_F(OpenAISmartAIClientTest, ATokenNeverFollowsARedirectToAnotherOrigin)
{
    // A second server on its own port is another origin. Statuses 307 and 308 keep the method and
    // body, so a followed redirect would repeat the POST there.
    FakeHttpServer elsewhere;
    service.setReply(primary, HttpReply::redirect(elsewhere.url("/steal"), 307));
    // The refused redirect counts as a failure that asks the fallback, so the second model's reply
    // has to redirect as well for this error to reach the caller.
    service.setReply(fallback, HttpReply::redirect(elsewhere.url("/steal"), 308));
    auto client = clientFor(service);
    const auto outcome = run(*client, rowRequest({"Price"}));
    const auto error = outcome.errorAs<SmartServiceTransportError>();
    ASSERT_TRUE(error) << thrownText(outcome.error).toStdString();
    EXPECT_EQ(error->code(), QNetworkReply::InsecureRedirectError);
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the second hop never happened";
    EXPECT_EQ(service.requestedModels(), (QStringList{primary, fallback}));
}

TEST_F(OpenAISmartAIClientTest, ARedirectWithinTheOriginIsFollowedWithTheToken)
{
    // The redirect closes its connection: Qt 6.4 now and then fails a request redirected over a connection
    // that stays open (UnknownNetworkError after the final answer arrived).
    service.setReply(primary, HttpReply::redirect(service.server().url("/api/smart/openai-proxy-v2"), 307)
                                  .header("Connection", "close"));
    service.server().setReply("POST", "/api/smart/openai-proxy-v2",
                              FakeAIService::previewReply({FakeAIService::item("Price", "¥1")}));
    auto client = clientFor(service);
    const auto outcome = run(*client, rowRequest({"Price"}));
    ASSERT_TRUE(outcome.value) << thrownText(outcome.error).toStdString();
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests().at(1).path(), "/api/smart/openai-proxy-v2");
    EXPECT_EQ(service.requests().at(1).header("Authorization"), "Bearer " + token.toUtf8());
}

TEST_F(OpenAISmartAIClientTest, AnAddressOverrideThatMayNotCarryTheTokenGivesTheBuiltInAddress)
{
    // Plain http to a foreign host would send the token unencrypted. The override is dropped as a
    // whole and not changed to https on the same host.
    env.set("VENDRIGAL_SMART_PROXY_URL", "http://example.invalid/api/smart/openai-proxy");
    const OpenAISmartAIClient client(network, fixedToken(token));
    EXPECT_EQ(client.proxyURL(), SmartServiceEndpoints::builtInProxyURL());
    EXPECT_EQ(client.proxyURL().scheme(), "https");
}

TEST_F(OpenAISmartAIClientTest, ServerTextInErrorsAndLogsIsOneLineCappedAndNeverHoldsTheToken)
{
    // The token is replaced by [token] and the CR LF pair becomes one space, which gives bad token
    // [token] xxx. The 100000 letters show that the text is cut off, in the message and in the
    // log.
    const QByteArray echo = "bad token " + token.toUtf8() + "\r\n" + QByteArray(100000, 'x');
    service.setReply(primary, HttpReply::withStatus(401, echo));
    auto client = clientFor(service);
    const auto error = run(*client, rowRequest({"Price"})).errorAs<SmartAIClientError>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith("bad token [token] xxx")) << error->message().left(40).toStdString();
    EXPECT_LE(error->message().size(), 4097);
    const QStringList statusLines = log.lines.filter("OpenAISmartAIClient proxy status: 401, body: bad token [token] ");
    ASSERT_EQ(statusLines.size(), 1);
    EXPECT_LT(statusLines[0].size(), 4200);
}

TEST_F(OpenAISmartAIClientTest, AJsonEscapedEchoOfTheTokenIsNeitherLoggedNorShown)
{
    // "test-token-8f2c61" with JSON escapes for some of its characters, in the body and in its message.
    const QByteArray escaped = R"(\u0074est-token\u002d8f2c61)";
    service.setReply(primary, HttpReply::withStatus(402, R"({"error":"payment_required","message":"no credits for )"
                                                            + escaped + R"("})"));
    auto client = clientFor(service);

    const auto error = run(*client, rowRequest({"Price"})).errorAs<SmartAIClientError>();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "no credits for [token]");
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(escaped))) << line.toStdString();
    EXPECT_EQ(log.lines.filter(R"(body: {"error":"payment_required","message":"no credits for [token]"})").size(), 1);
}

TEST_F(OpenAISmartAIClientTest, TheProxyAddressIsLoggedWithoutItsUserInformation)
{
    service.setReply(primary, FakeAIService::previewReply({FakeAIService::item("Price", "¥1")}));
    QUrl withPassword = service.url();
    withPassword.setUserName("user");
    withPassword.setPassword("s3cret-pass");
    env.set("VENDRIGAL_SMART_PROXY_URL", withPassword.toEncoded());
    // Built by hand because clientFor would set the address again, without the user name and
    // password.
    OpenAISmartAIClient client(network, fixedToken(token));

    ASSERT_TRUE(run(client, rowRequest({"Price"})).value);

    EXPECT_TRUE(log.lines.contains("OpenAISmartAIClient proxy URL: " + service.url().toString()))
        << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.filter("s3cret-pass").isEmpty());
}

TEST_F(OpenAISmartAIClientTest, CallsRunSideBySideAndKeepTheirOwnResults)
{
    // The answer to the first request is slow; a second call that had to wait for it would finish last.
    const QByteArray slowID = uuidJson(uuid(900)).toString().toUtf8();
    // The first request carries uuid(900) as its id from the fixtures, which is how the responder
    // recognises it by header; the second gets 901 so that it is answered at once.
    service.setResponder(primary, [slowID](const testsupport::HttpRequest& request) {
        const bool slow = request.header("X-Vendrigal-Smart-Request-Id") == slowID;
        return FakeAIService::previewReply({FakeAIService::item("Price", slow ? "¥1" : "¥2")}).after(slow ? 1s : 0s);
    });
    auto client = clientFor(service);
    SmartFillRequest first = rowRequest({"Price"});
    SmartFillRequest second = rowRequest({"Price"});
    second.id = uuid(901);

    QList<SmartFillResult> finished;
    // The request is taken by value, so a copy lives in the coroutine's frame until the answer
    // comes. Appending happens after the wait, so finished lists the calls in the order they
    // ended.
    auto track = [&](SmartFillRequest r) -> QCoro::Task<> { finished.append(co_await client->generatePreview(r)); };
    auto both = [&]() -> QCoro::Task<> {
        // Both tasks are started before either is awaited. Awaiting the first one right here would
        // run the calls one after the other and put the slow one first.
        auto a = track(first);
        auto b = track(second);
        co_await std::move(a);
        co_await std::move(b);
    };
    QCoro::waitFor(both());
    ASSERT_EQ(finished.size(), 2);
    // The later call ends first, with its own id and value: the two share a client, yet neither
    // waits for nor overwrites the other.
    EXPECT_EQ(finished[0].requestID, second.id);
    EXPECT_EQ(valuesOf(finished[0]), QStringList{"¥2"});
    EXPECT_EQ(finished[1].requestID, first.id);
    EXPECT_EQ(valuesOf(finished[1]), QStringList{"¥1"});
}
