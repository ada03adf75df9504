/*
 * Runs a SmartAccountAPIClient against a local fake HTTP service and checks three sides of its
 * calls: the request the service received, the outcome the caller gets and the lines written to
 * the log. A test first sets replies by method and path, then awaits a call through
 * awaitOutcome(), which hands back a value or an error to inspect; ended() flattens the error into
 * a comparable row. The address of the service reaches the client through an environment variable,
 * so tests change that variable to point calls elsewhere.
 */
#include "account/SmartAccountAPIClient.h"

#include "account/SmartServiceEndpoints.h"
#include "support/QtTestPrinters.h"
#include "platform/storage/UserDefaults.h"
#include "account/SmartAccountAPIError.h"
#include "support/FakeAccountService.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"
#include "common/Cancelled.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::UserDefaults;
using testsupport::FakeAccountService;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::awaitOutcome;
using Kind = SmartAccountAPIError::Kind;

namespace {

// Members are destroyed from the bottom up, so client goes before the service it talks to, and the
// captured log and the environment outlast both.
class SmartAccountAPIClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // client is already built at this point; the address still counts because it is read for
        // every call.
        env.set("VENDRIGAL_SMART_API_BASE_URL", service.baseURL().toUtf8());
        SmartServiceEndpoints::resetNoticesForTests();
    }

    HttpRequest onlyRequest() const
    {
        const QList<HttpRequest> requests = service.server.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }
    // A missing or unparsable body gives an empty object, which is how the requests without a body
    // compare equal to {}.
    QJsonObject bodyOf(const HttpRequest& request) const { return QJsonDocument::fromJson(request.body).object(); }
    // Compares without regard to case, so a lower-cased copy of a secret is found too. An empty
    // log passes, so a test that needs certain lines has to compare log.lines as well.
    void expectNoSecretLogged(const QStringList& secrets) const
    {
        for (const QString& line : log.lines)
            for (const QString& secret : secrets)
                EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    FakeAccountService service;
    SmartAccountAPIClient client;
};

// What a call ended with, as one comparable row.
struct Ended {
    // Empty for a success and also for an error of another type, so a test that needs a success
    // must look at the outcome's value too.
    std::optional<Kind> kind;
    int status = 0;
    QString description;
};

// A call without a result, as a task that gives true when it ends without an error.
QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    // An error thrown by the task leaves through this co_await, so true is reached only after a
    // success. Taking the task by value keeps it alive in the coroutine frame until then.
    co_await std::move(task);
    co_return true;
}

template <typename T>
Ended ended(const testsupport::TaskOutcome<T>& outcome)
{
    if (const auto error = outcome.template errorAs<SmartAccountAPIError>())
        return {error->kind(), error->status(), error->description()};
    return {};
}

} // namespace

// The inputs carry blanks, a tab and line ends: both values are trimmed, but only the address is
// lower-cased, so aB12c keeps its capital. What the service answers is handed on as it came,
// blanks in the token included.
TEST_F(SmartAccountAPIClientTest, SignInCallsSendTheNormalisedAddressAndCodeWithoutAToken)
{
    service.server.setReply("POST", FakeAccountService::requestOTPPath, HttpReply::json(R"({"ok":true})"));
    service.server.setReply("POST", FakeAccountService::verifyOTPPath,
                            HttpReply::json(R"({"ok":true,"activationToken":" tok \n","email":"Ann@Example.com","plan":"pro"})"));

    const auto requested = awaitOutcome(client.requestOTP(QStringLiteral("  Ann.Lee@Example.COM \n")));
    ASSERT_TRUE(requested.value);
    EXPECT_EQ(*requested.value, (SmartOTPResponse{true, std::nullopt}));
    const auto verified = awaitOutcome(client.verifyOTP(QStringLiteral(" Ann.Lee@Example.COM"), QStringLiteral("\t aB12c \n")));
    ASSERT_TRUE(verified.value);
    EXPECT_EQ(*verified.value, (SmartVerifyResponse{true, " tok \n", "Ann@Example.com", "pro", std::nullopt}));

    const QList<HttpRequest> requests = service.server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/smart/request-otp");
    // Whole objects are compared, so an extra field in the body would fail as well.
    EXPECT_EQ(bodyOf(requests[0]), (QJsonObject{{"email", "ann.lee@example.com"}}));
    EXPECT_EQ(requests[1].target, "/api/smart/verify-otp");
    EXPECT_EQ(bodyOf(requests[1]), (QJsonObject{{"email", "ann.lee@example.com"}, {"otp", "aB12c"}}));
    for (const HttpRequest& request : requests) {
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
    // The full list is compared: one extra line, or one holding the address or the code, fails the
    // test.
    EXPECT_EQ(log.lines, (QStringList{"[SmartAccountAPI] Requesting OTP for email",
                                      "[SmartAccountAPI] Request OTP result: ok=true", "[SmartAccountAPI] Verifying OTP",
                                      "[SmartAccountAPI] Verify OTP result: ok=true"}));
}

TEST_F(SmartAccountAPIClientTest, TokenCallsSendTheTokenUnchangedWithTheirMethodPathAndBody)
{
    // Not trimmed, not re-encoded: sent byte for byte (HTTP itself drops blanks around a header value).
    const QString token = QStringLiteral("tok-\u00e9+/=");
    service.serveAccount({QStringLiteral("ann@example.com"), QStringLiteral("123456"), token});

    const auto info = awaitOutcome(client.accountInfo(token));
    ASSERT_TRUE(info.value) << ended(info).description.toStdString();
    EXPECT_EQ(info.value->planName, "Smart Pro");
    EXPECT_EQ(info.value->usedCredits, 42);
    EXPECT_EQ(info.value->creditLimit, 100);
    ASSERT_TRUE(info.value->subscription);
    EXPECT_EQ(info.value->subscription->cancelAtPeriodEnd, false);
    const auto portal = awaitOutcome(client.billingPortalURL(token));
    ASSERT_TRUE(portal.value);
    EXPECT_EQ(*portal.value, QUrl("https://billing.example.com/portal/ann"));
    // requestEmailChange() yields no value, so finished() supplies a true to test for.
    EXPECT_TRUE(awaitOutcome(finished(client.requestEmailChange(token, QStringLiteral(" New@Example.com ")))).value);
    const auto confirmed = awaitOutcome(client.confirmEmailChange(token, QStringLiteral("New@Example.com"), QStringLiteral(" 123456 ")));
    ASSERT_TRUE(confirmed.value);
    EXPECT_EQ(*confirmed.value, "new@example.com");

    const QList<HttpRequest> requests = service.server.requests();
    ASSERT_EQ(requests.size(), 4);
    const struct {
        QByteArray method;
        QByteArray target;
        QJsonObject body;
    } expected[] = {
        {"GET", "/api/smart/account", {}},
        {"POST", "/api/smart/billing-portal", {}},
        {"POST", "/api/smart/account/email/request", {{"email", "new@example.com"}}},
        {"POST", "/api/smart/account/email/confirm", {{"email", "new@example.com"}, {"otp", "123456"}}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].target.toStdString());
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].target, expected[i].target);
        // Compared as UTF-8 bytes, in which the accented letter of the token takes two, C3 A9.
        EXPECT_EQ(requests[i].header("authorization"), "Bearer " + token.toUtf8());
        EXPECT_EQ(bodyOf(requests[i]), expected[i].body);
        // Ties the header to the body: the billing call is a POST but has no body, so it must not
        // declare a type either.
        EXPECT_EQ(requests[i].hasHeader("content-type"), !expected[i].body.isEmpty());
    }
    // The e-mail change calls write no lines; none carries the token.
    EXPECT_EQ(log.lines, (QStringList{"[SmartAccountAPI] Fetching account info", "[SmartAccountAPI] Opening billing portal"}));
}

TEST_F(SmartAccountAPIClientTest, AnswersMapToResultsOrErrorsByStatusAndBody)
{
    using Call = std::function<QCoro::Task<bool>(SmartAccountAPIClient&)>;
    // Gives calls of different result types one common type for the table. It captures nothing, so
    // the coroutine does not depend on the lifetime of the lambda object.
    const auto discard = [](auto task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    // Functions rather than tasks are stored, so a request goes out only after its row has set the
    // reply.
    const Call requestOTP = [discard](SmartAccountAPIClient& c) { return discard(c.requestOTP("a@b.c")); };
    const Call verifyOTP = [discard](SmartAccountAPIClient& c) { return discard(c.verifyOTP("a@b.c", "1")); };
    const Call accountInfo = [discard](SmartAccountAPIClient& c) { return discard(c.accountInfo("table-token")); };
    const Call billing = [discard](SmartAccountAPIClient& c) { return discard(c.billingPortalURL("table-token")); };
    const Call emailRequest = [](SmartAccountAPIClient& c) { return finished(c.requestEmailChange("table-token", "a@b.c")); };
    const Call emailConfirm = [discard](SmartAccountAPIClient& c) { return discard(c.confirmEmailChange("table-token", "a@b.c", "1")); };
    const QByteArray accountBody = QJsonDocument(FakeAccountService::accountInfoJson({})).toJson();
    // Builds the default account answer with one key changed, so a failure can be traced to that
    // key.
    const auto accountWith = [](const QString& key, const QJsonValue& value) {
        QJsonObject object = FakeAccountService::accountInfoJson({});
        // Undefined removes the key, while QJsonValue::Null keeps it with the value null. The
        // table uses both: a missing planName must fail, a null creditLimit must pass.
        if (value.isUndefined())
            object.remove(key);
        else
            object[key] = value;
        return QJsonDocument(object).toJson();
    };

    // The rows set down which kind a bad answer gets. A 2xx answer that cannot be decoded is a
    // networkError for the sign-in and account calls, but the billing and confirmation calls
    // report invalidResponse when the value they need is absent. The failing statuses give a
    // serverError, except for verifyOTP() with 400 and a JSON message, which is otpFailed. An ok
    // of false in a 2xx answer is a result, not an error.
    const struct {
        const char* name;
        Call call;
        QByteArray path;
        HttpReply reply;
        std::optional<Kind> kind;
        // For failing statuses the billing and e-mail calls show the string under the error key
        // when there is one, else the body as it came: {"error":7} appears whole, since 7 is no
        // string. A body that is not UTF-8 leaves the text empty.
        QString description;
    } cases[] = {
        {"otp ok false is returned", requestOTP, FakeAccountService::requestOTPPath,
         HttpReply::json(R"({"ok":false,"message":"Slow down"})"), std::nullopt, {}},
        {"otp without ok", requestOTP, FakeAccountService::requestOTPPath, HttpReply::json(R"({"message":"hi"})"),
         Kind::networkError, "Network Error: The data couldn't be read: key \"ok\" is missing."},
        {"otp ok of another type", requestOTP, FakeAccountService::requestOTPPath, HttpReply::json(R"({"ok":"true"})"),
         Kind::networkError, "Network Error: The data couldn't be read: key \"ok\" is not a Boolean."},
        {"otp 429", requestOTP, FakeAccountService::requestOTPPath, HttpReply::withStatus(429, "Too many"),
         Kind::serverError, "Server error (429): Too many"},
        {"verify ok false is returned", verifyOTP, FakeAccountService::verifyOTPPath,
         HttpReply::json(R"({"ok":false})"), std::nullopt, {}},
        {"verify 400 with a message", verifyOTP, FakeAccountService::verifyOTPPath,
         HttpReply::withStatus(400, R"({"ok":false,"message":"Code expired."})"), Kind::otpFailed, "Code expired."},
        {"verify 400 not JSON", verifyOTP, FakeAccountService::verifyOTPPath, HttpReply::withStatus(400, "<html>bad</html>"),
         Kind::serverError, "Server error (400): <html>bad</html>"},
        {"verify 400 JSON without message", verifyOTP, FakeAccountService::verifyOTPPath,
         HttpReply::withStatus(400, R"({"ok":false})"), Kind::serverError, R"(Server error (400): {"ok":false})"},
        {"verify 2xx body not JSON", verifyOTP, FakeAccountService::verifyOTPPath, HttpReply::ok("fine"),
         Kind::networkError, "Network Error: The data couldn't be read: the answer is not JSON."},
        {"account", accountInfo, FakeAccountService::accountPath, HttpReply::json(accountBody), std::nullopt, {}},
        {"account 401 plain text", accountInfo, FakeAccountService::accountPath,
         HttpReply::withStatus(401, "Token expired"), Kind::serverError, "Server error (401): Token expired"},
        {"account body not UTF-8", accountInfo, FakeAccountService::accountPath, HttpReply::withStatus(500, "\xff\xfe"),
         Kind::serverError, "Server error (500): "},
        {"account without planName", accountInfo, FakeAccountService::accountPath,
         HttpReply::json(accountWith("planName", QJsonValue::Undefined)), Kind::networkError,
         "Network Error: The data couldn't be read: key \"planName\" is missing."},
        {"account credits as text", accountInfo, FakeAccountService::accountPath,
         HttpReply::json(accountWith("usedCredits", "42")), Kind::networkError,
         "Network Error: The data couldn't be read: key \"usedCredits\" is not an integer."},
        {"account credit limit null", accountInfo, FakeAccountService::accountPath,
         HttpReply::json(accountWith("creditLimit", QJsonValue::Null)), std::nullopt, {}},
        {"account subscription without id", accountInfo, FakeAccountService::accountPath,
         HttpReply::json(accountWith("subscription", QJsonObject{{"status", "active"}})), Kind::networkError,
         "Network Error: The data couldn't be read: key \"subscription\": key \"id\" is missing."},
        {"billing without url", billing, FakeAccountService::billingPortalPath, HttpReply::json(R"({"ok":true})"),
         Kind::invalidResponse, "Invalid server response."},
        {"billing body not JSON", billing, FakeAccountService::billingPortalPath, HttpReply::ok("https://x.example"),
         Kind::invalidResponse, "Invalid server response."},
        {"billing 402 with error", billing, FakeAccountService::billingPortalPath,
         HttpReply::withStatus(402, R"({"error":"No subscription"})"), Kind::serverError, "Server error (402): No subscription"},
        {"billing 500 plain", billing, FakeAccountService::billingPortalPath, HttpReply::withStatus(500, "down"),
         Kind::serverError, "Server error (500): down"},
        {"email request 2xx body ignored", emailRequest, FakeAccountService::emailChangeRequestPath,
         HttpReply::ok("not json"), std::nullopt, {}},
        {"email request 409", emailRequest, FakeAccountService::emailChangeRequestPath,
         HttpReply::withStatus(409, R"({"ok":false,"error":"Address in use"})"), Kind::serverError,
         "Server error (409): Address in use"},
        {"email request error of another type", emailRequest, FakeAccountService::emailChangeRequestPath,
         HttpReply::withStatus(422, R"({"error":7})"), Kind::serverError, R"(Server error (422): {"error":7})"},
        {"email confirm without email", emailConfirm, FakeAccountService::emailChangeConfirmPath,
         HttpReply::json(R"({"ok":true})"), Kind::invalidResponse, "Invalid server response."},
        {"email confirm 400 plain", emailConfirm, FakeAccountService::emailChangeConfirmPath,
         HttpReply::withStatus(400, "bad code"), Kind::serverError, "Server error (400): bad code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply answers any method and takes the place of the one an earlier row set for the
        // same path.
        service.server.setReply("*", c.path, c.reply);
        const auto outcome = awaitOutcome(c.call(client));
        const Ended end = ended(outcome);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.description, c.description);
        // Closes the gap ended() leaves: an error of another type gives no kind either, but has no
        // value.
        EXPECT_EQ(outcome.value.has_value(), !c.kind.has_value());
    }
}

TEST_F(SmartAccountAPIClientTest, AnEchoedTokenNeverReachesTheErrorShown)
{
    // The settings window shows these errors; a service may echo the token, in any form.
    const QString token = QStringLiteral("acct-token-5d1e");
    using Call = std::function<QCoro::Task<bool>(SmartAccountAPIClient&)>;
    const auto discard = [](auto task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    const struct {
        const char* name;
        Call call;
        QByteArray path;
        HttpReply reply;
        QString description;
    } cases[] = {
        {"account, as written", [&](SmartAccountAPIClient& c) { return discard(c.accountInfo(token)); },
         FakeAccountService::accountPath, HttpReply::withStatus(401, "invalid token acct-token-5d1e"),
         "Server error (401): invalid token [token]"},
        {"billing, JSON-escaped", [&](SmartAccountAPIClient& c) { return discard(c.billingPortalURL(token)); },
         FakeAccountService::billingPortalPath, HttpReply::withStatus(403, R"({"error":"bad \u0061cct-token-5d1e"})"),
         "Server error (403): bad [token]"},
        {"e-mail change, percent-encoded", [&](SmartAccountAPIClient& c) { return finished(c.requestEmailChange(token, "a@b.c")); },
         FakeAccountService::emailChangeRequestPath, HttpReply::withStatus(401, "token=acct%2Dtoken%2D5d1e"),
         "Server error (401): token=[token]"},
        {"e-mail confirmation, in its error", [&](SmartAccountAPIClient& c) { return discard(c.confirmEmailChange(token, "a@b.c", "1")); },
         FakeAccountService::emailChangeConfirmPath, HttpReply::withStatus(400, R"({"error":"acct-token-5d1e expired"})"),
         "Server error (400): [token] expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.server.setReply("*", c.path, c.reply);
        EXPECT_EQ(ended(awaitOutcome(c.call(client))).description, c.description);
    }
    expectNoSecretLogged({token});
}

TEST_F(SmartAccountAPIClientTest, FailureLinesNameTheStatusOnly)
{
    service.server.setReply("*", FakeAccountService::verifyOTPPath, HttpReply::withStatus(400, R"({"ok":false,"message":"m"})"));
    service.server.setReply("*", FakeAccountService::requestOTPPath, HttpReply::withStatus(503));
    service.server.setReply("*", FakeAccountService::accountPath, HttpReply::withStatus(401));
    service.server.setReply("*", FakeAccountService::billingPortalPath, HttpReply::withStatus(402));
    awaitOutcome(client.requestOTP("secret.person@example.com"));
    awaitOutcome(client.verifyOTP("secret.person@example.com", "987654"));
    awaitOutcome(client.accountInfo("tok-secret"));
    awaitOutcome(client.billingPortalURL("tok-secret"));
    EXPECT_EQ(log.lines, (QStringList{"[SmartAccountAPI] Requesting OTP for email",
                                      "[SmartAccountAPI] Request OTP failed: status=503",
                                      "[SmartAccountAPI] Verifying OTP", "[SmartAccountAPI] Verify OTP failed: status=400",
                                      "[SmartAccountAPI] Fetching account info",
                                      "[SmartAccountAPI] Account info failed: status=401",
                                      "[SmartAccountAPI] Opening billing portal",
                                      "[SmartAccountAPI] Billing portal failed: status=402"}));
    // The comparison above does not stop the test when it fails, so this still runs and prints any
    // line that holds a secret.
    expectNoSecretLogged({"secret.person", "987654", "tok-secret"});
}

TEST_F(SmartAccountAPIClientTest, TheBaseAddressIsReadForEveryCallAndThePathAppendedAsText)
{
    service.server.setReply("*", "/api/smart/request-otp", HttpReply::json(R"({"ok":true})"));
    service.server.setReply("*", "/prefix/api/smart/request-otp", HttpReply::json(R"({"ok":true})"));
    // The first row sets both sources and must use the variable; its default names a port the test
    // does not serve. The other rows leave the variable empty or unset, so the default decides.
    const struct {
        std::optional<QByteArray> environment;
        std::optional<QString> userDefault;
        QByteArray expectedTarget;
    } cases[] = {
        {service.baseURL().toUtf8(), QStringLiteral("http://127.0.0.1:1/unused"), "/api/smart/request-otp"},
        // An empty variable counts as unset: the user default is used.
        {"", service.baseURL() + QStringLiteral("/prefix"), "/prefix/api/smart/request-otp"},
        // The address holds "//api/..."; Qt's HTTP layer sends the path with its empty segment folded.
        {std::nullopt, service.baseURL() + QStringLiteral("/"), "/api/smart/request-otp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedTarget.toStdString());
        // nullopt removes the variable, while an empty value is set as such; both must lead to the
        // default.
        if (c.environment)
            env.set("VENDRIGAL_SMART_API_BASE_URL", *c.environment);
        else
            env.unset("VENDRIGAL_SMART_API_BASE_URL");
        if (c.userDefault)
            UserDefaults::standard().set("SmartAPIBaseURL", *c.userDefault);
        // Requests add up over the rows, so the count is taken before each call and last() is the
        // one just made.
        const int before = service.server.requestCount();
        EXPECT_TRUE(awaitOutcome(client.requestOTP("a@b.c")).value);
        ASSERT_EQ(service.server.requestCount(), before + 1);
        EXPECT_EQ(service.server.requests().last().target, c.expectedTarget);
    }
}

TEST_F(SmartAccountAPIClientTest, AnAddressThatDoesNotParseSendsNothing)
{
    // The space in the host makes the address invalid. The call must end before any request, and
    // must not fall back to the fixture's service, whose count stays 0.
    env.set("VENDRIGAL_SMART_API_BASE_URL", "http://exa mple.com");
    const auto outcome = awaitOutcome(client.accountInfo("tok"));
    EXPECT_EQ(ended(outcome).kind, Kind::invalidURL);
    EXPECT_EQ(ended(outcome).description, "Invalid API URL.");
    EXPECT_EQ(service.server.requestCount(), 0);
}

TEST_F(SmartAccountAPIClientTest, ASlowOrMissingAnswerIsANetworkError)
{
    SmartAccountAPIClient quick({200ms, 400ms});
    // Each row hits one limit. The hanging reply sends nothing, so the 200 ms run out. The second
    // body has 38 bytes; two at a time with 100 ms between, it needs nearly two seconds, yet no
    // pause reaches 200 ms, so only the overall 400 ms can end it.
    const struct {
        const char* name;
        HttpReply reply;
    } cases[] = {
        {"nothing arrives within the request time-out", HttpReply::hanging()},
        {"the body drips past the overall time-out", HttpReply::json(R"({"ok":true,"message":"a long message"})").drip(2, 100ms)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.server.setReply("POST", FakeAccountService::requestOTPPath, c.reply);
        const auto outcome = awaitOutcome(quick.requestOTP("a@b.c"));
        EXPECT_EQ(ended(outcome).kind, Kind::networkError);
        EXPECT_EQ(ended(outcome).description, "Network Error: The request timed out.");
    }

    testsupport::FakeHttpServer closed;
    // quick picks up the new address although it was built before, as the variable is read per
    // call.
    env.set("VENDRIGAL_SMART_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(closed.port()).toUtf8());
    closed.setReply("*", FakeAccountService::accountPath, HttpReply::dropped());
    EXPECT_EQ(ended(awaitOutcome(quick.accountInfo("t"))).kind, Kind::networkError);
}

// A second server on another port is another origin even on the same host. The test first follows
// a redirect inside the service, then has two calls redirected towards the other server and checks
// that nothing arrives there.
TEST_F(SmartAccountAPIClientTest, ARedirectIsFollowedWithinTheServiceButNeverToAnotherOrigin)
{
    testsupport::FakeHttpServer elsewhere;
    // This answer would satisfy both calls below, ok for the code check and url for the billing
    // portal, so a redirect that was followed would show up as a success.
    elsewhere.setFallback([](const HttpRequest&) { return HttpReply::json(R"({"ok":true,"url":"https://x.example"})"); });
    service.serveAccount({});
    service.server.setReply("GET", "/moved/account", HttpReply::redirect(QByteArray(FakeAccountService::accountPath), 302));
    // 307 and 308 keep the method and the body, so following them would repeat the POST, code
    // included, at the other server.
    service.server.setReply("POST", FakeAccountService::billingPortalPath,
                            HttpReply::redirect(elsewhere.url("/steal"), 307));
    service.server.setReply("POST", FakeAccountService::verifyOTPPath, HttpReply::redirect(elsewhere.url("/steal"), 308));

    // Within the origin the token goes along.
    env.set("VENDRIGAL_SMART_API_BASE_URL", (service.baseURL() + "/moved").toUtf8());
    service.server.setReply("GET", "/moved/api/smart/account", HttpReply::redirect(QByteArray(FakeAccountService::accountPath), 302));
    const auto info = awaitOutcome(client.accountInfo(FakeAccountService::Account().token));
    EXPECT_TRUE(info.value) << ended(info).description.toStdString();

    // To another origin: nothing is sent there, neither the token nor a sign-in code.
    env.set("VENDRIGAL_SMART_API_BASE_URL", service.baseURL().toUtf8());
    EXPECT_EQ(ended(awaitOutcome(client.billingPortalURL("tok-secret"))).kind, Kind::networkError);
    EXPECT_EQ(ended(awaitOutcome(client.verifyOTP("a@b.c", "123456"))).kind, Kind::networkError);
    // The errors above could also arise after a request had gone out; the count proves that none
    // did.
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(SmartAccountAPIClientTest, ACallStillWaitingWhenTheClientGoesEndsWithCancelled)
{
    service.server.setReply("GET", FakeAccountService::accountPath, HttpReply::hanging());
    auto owned = std::make_unique<SmartAccountAPIClient>();
    // catchingOutcome() turns the way the call ends into a value, so the error can be inspected
    // later. The task is kept rather than awaited here, as the reply it waits for never comes.
    QCoro::Task<testsupport::TaskOutcome<SmartAccountInfo>> call =
        testsupport::catchingOutcome(owned->accountInfo(QStringLiteral("tok-held")));
    // The request must have reached the service first, else the client could go before anything
    // was sent.
    ASSERT_TRUE(testsupport::waitUntil([this] { return service.server.requests().size() == 1; }, 5s));
    // Shows that it is the reset, not an earlier error, that ends the call.
    ASSERT_FALSE(call.isReady());

    owned.reset();

    // No event loop runs between the reset and this line, so the call has to end while the client
    // is being destroyed. waitFor() below then finds a finished task.
    ASSERT_TRUE(call.isReady()) << "the call ended with its client";
    EXPECT_TRUE(QCoro::waitFor(std::move(call)).errorAs<Cancelled>());
}
