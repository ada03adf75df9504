/*
 * Runs SmartSourceTitleGenerator against a fake AI service and a real SmartSourceManager, on a
 * clock the tests move by hand. A test registers a reply for the model, adds a source to the store
 * and then either awaits generateTitle through titleFor or calls generateAndApplyTitle, which
 * waits two seconds, asks the service and writes the title to the store. What happened is read
 * from the requests the service received, the title in the store and the captured log. Several
 * tests also search the log for the account token, which must not appear there.
 */
#include "sources/SmartSourceTitleGenerator.h"

#include "account/SmartServiceEndpoints.h"
#include "common/GraphemeText.h"
#include "sources/SmartSourceManager.h"
#include "sources/TitleError.h"
#include "support/FakeAIService.h"
#include "support/GoldenFile.h"
#include "support/QtTestPrinters.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <gtest/gtest.h>

using testsupport::FakeAIService;
using testsupport::HttpReply;
using namespace std::chrono_literals;

namespace {

const QString model = QStringLiteral("gpt-5-mini");
const QString token = QStringLiteral("title-secret-token");
const QChar ellipsis(0x2026);

// Pumps events until the condition holds; false when the time ran out.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    // Measures real time, not the fake clock, because the exchange with the service takes real
    // time. The condition is tried before the deadline is looked at, so one that has just come
    // true still counts.
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// The order of the members matters: config comes before store, because the store loads its
// settings when it is constructed. The generators work on store and network, and as locals of the
// tests they are destroyed before these.
class SmartSourceTitleGeneratorTest : public ::testing::Test {
protected:
    SmartSourceTitleGeneratorTest()
    {
        // A developer token set on the machine would otherwise stand in where a test expects
        // authUnavailable.
        env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        env.unset("VENDRIGAL_INTERNAL_DEBUG");
        env.set("VENDRIGAL_SMART_PROXY_URL", service.url().toEncoded());
        // A proxy configured on the machine must not come between the test and the fake service.
        network.setProxy(QNetworkProxy::NoProxy);
    }

    SmartSource addSource(const QString& rawText, std::optional<QString> address = std::nullopt)
    {
        SmartSource source;
        source.id = QUuid::createUuid();
        source.type = address ? SmartSourceType::url : SmartSourceType::text;
        source.rawText = rawText;
        source.sourceURL = std::move(address);
        source.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
        EXPECT_TRUE(store.add(source));
        // Returns the store's copy, which has the normalised text and the derived title that tests
        // compare with later. The text must differ from sources already in the store: a refused
        // duplicate would leave nothing to dereference.
        return *store.source(source.id);
    }
    // A generator whose stored account token is `stored`.
    std::unique_ptr<SmartSourceTitleGenerator> generatorWith(std::optional<QString> stored)
    {
        // The captured token belongs to the lambda object and not to the coroutine's frame, so the
        // generator has to live until the task has ended; titleFor keeps it in a local while it
        // waits.
        return std::make_unique<SmartSourceTitleGenerator>(
            store, network, [stored]() -> QCoro::Task<std::optional<QString>> { co_return stored; });
    }
    testsupport::TaskOutcome<QString> titleFor(const SmartSource& source, std::optional<QString> stored = token)
    {
        const auto generator = generatorWith(stored);
        return testsupport::awaitOutcome(generator->generateTitle(source));
    }
    QStringList linesWithToken() const
    {
        return log.lines.filter(token.trimmed());
    }

    testsupport::FakeEnvironment fakes;
    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    QNetworkAccessManager network;
    FakeAIService service;
    SmartSourceManager store;
};

TEST_F(SmartSourceTitleGeneratorTest, RequestAsTheServiceReceivesIt)
{
    service.setReply(model, FakeAIService::chatReply(QStringLiteral(R"({"title":"Kyoto Matcha Set"})")));
    const SmartSource source = addSource(QStringLiteral("Source URL: https://www.example.co.jp/item\n\nPage Title: Kyoto "
                                                       "Matcha Set | Example\n\nVisible page text:\n抹茶セット ¥3,240"),
                                         QStringLiteral("https://www.example.co.jp/item"));

    const auto outcome = titleFor(source);

    EXPECT_EQ(outcome.value, QStringLiteral("Kyoto Matcha Set"));
    ASSERT_EQ(service.requests().size(), 1);
    const testsupport::HttpRequest request = service.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, FakeAIService::path);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_FALSE(request.hasHeader("X-Vendrigal-Smart-Action"));
    EXPECT_FALSE(request.hasHeader("X-Vendrigal-Smart-Request-Id"));
    // The golden file ends with a line break that the request body lacks.
    EXPECT_TRUE(testsupport::matchesGoldenFile(request.body + '\n', QStringLiteral("sources/golden/title-request.json")));
    // The whole log is compared, so a further line fails the test too. The length counts visible
    // characters, not UTF-16 units.
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("SmartSourceTitleGenerator started: source=%1, rawTextChars=%2")
                                          .arg(source.id.toString(QUuid::WithoutBraces).toUpper())
                                          .arg(GraphemeText::count(source.rawText)),
                                      QStringLiteral("SmartSourceTitleGenerator result: Kyoto Matcha Set")}));
}

TEST_F(SmartSourceTitleGeneratorTest, PromptCarriesTheRulesTitleAddressAndTheStartOfTheText)
{
    // The stored text has 9999 characters, as the last space is trimmed, and the prompt takes the
    // first 6000.
    const SmartSource text = addSource(QStringLiteral("abcdefghi ").repeated(1000));
    const QString prompt = SmartSourceTitleGenerator::titlePrompt(text);

    // The marker is 24 characters long with its line break, so rules ends right where the current
    // title begins. Length and first words pin the rules without repeating them here.
    const QString rules = prompt.left(prompt.indexOf(QStringLiteral("Current fallback title:\n")) + 24);
    EXPECT_EQ(rules.size(), 575);
    EXPECT_TRUE(rules.startsWith(QStringLiteral("Create a short title for this Smart Source")));
    EXPECT_EQ(prompt.mid(rules.size()), text.title + QStringLiteral("\n\nSource URL:\nnone\n\nSource text:\n")
                                            + GraphemeText::prefix(text.rawText, 6000));
}

TEST_F(SmartSourceTitleGeneratorTest, TitleIsAskedTwoSecondsLaterAndStored)
{
    service.setReply(model, FakeAIService::chatReply(QStringLiteral("{\"title\":\"  Matcha\\nwhisk set  \"}")));
    const SmartSource source = addSource(QStringLiteral("Stone-ground matcha with a bamboo whisk"));
    const auto generator = generatorWith(token);

    generator->generateAndApplyTitle(source.id);
    // One millisecond short of the two seconds. Events are processed before the check, since a
    // request sent too early would otherwise not be seen yet.
    fakes.fakes.time->advance(1999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.requests().size(), 0);
    fakes.fakes.time->advance(1ms);

    ASSERT_TRUE(eventually([&] { return store.source(source.id)->title != source.title; }));
    EXPECT_EQ(store.source(source.id)->title, QStringLiteral("Matcha whisk set"));
    EXPECT_EQ(log.lines.last(), QStringLiteral("[SmartSourceManager] updated AI title: Matcha whisk set"));
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_TRUE(linesWithToken().isEmpty());
}

TEST_F(SmartSourceTitleGeneratorTest, LongTitleIsStoredCutAt72Characters)
{
    // Each thumb with its skin tone is four UTF-16 units but one character; a cut after 72 units
    // would keep 18 of them instead of 72.
    const QString longTitle = QStringLiteral("👍🏽").repeated(80);
    service.setReply(model, FakeAIService::chatReply(
                                QString::fromUtf8(QJsonDocument(QJsonObject{{"title", longTitle}}).toJson())));
    const SmartSource source = addSource(QStringLiteral("A review of thumbs"));
    const auto generator = generatorWith(token);

    generator->generateAndApplyTitle(source.id);
    fakes.fakes.time->advance(2s);

    ASSERT_TRUE(eventually([&] { return store.source(source.id)->title != source.title; }));
    EXPECT_EQ(store.source(source.id)->title, QStringLiteral("👍🏽").repeated(72) + ellipsis);
}

TEST_F(SmartSourceTitleGeneratorTest, AnEchoedTokenIsNeitherLoggedNorStored)
{
    // Each answer hides the token in another way, so a plain search of the raw reply would miss it
    // or do too little. In the second row the token sits inside another copy of itself: taking it
    // out would join the halves into the token again, so a placeholder is left between them.
    const struct {
        const char* name;
        QString answered;
        QString stored;
    } cases[] = {
        {"JSON-escaped", QStringLiteral(R"({"title":"Kettle \u0074itle-secret-token"})"), "Kettle [token]"},
        {"inside itself", QStringLiteral(R"({"title":"title-secrettitle-secret-token-token"})"),
         "title-secret[token]-token"},
        {"a character reference without ';'", QStringLiteral(R"({"title":"Kettle &#116itle-secret-token"})"),
         "Kettle [token]"},
        {"split by a zero-width space", QStringLiteral(R"({"title":"Kettle title-\u200bsecret-token"})"),
         "Kettle [token]"},
    };
    for (const auto& c : cases) {
        service.setReply(model, FakeAIService::chatReply(c.answered));
        // The row's name makes the texts differ, since the store refuses a text it already has.
        const SmartSource source = addSource(QStringLiteral("A copper kettle, ") + c.name);
        const auto generator = generatorWith(token);

        generator->generateAndApplyTitle(source.id);
        fakes.fakes.time->advance(2s);

        ASSERT_TRUE(eventually([&] { return store.source(source.id)->title != source.title; })) << c.name;
        EXPECT_EQ(store.source(source.id)->title, c.stored) << c.name;
        EXPECT_TRUE(linesWithToken().isEmpty()) << log.lines.join('\n').toStdString();
    }
}

TEST_F(SmartSourceTitleGeneratorTest, ATitleWithLineBreaksAndControlsIsLoggedOnOneLine)
{
    service.setReply(model, FakeAIService::chatReply(QStringLiteral(R"({"title":"Kettle\rForged line\u001b[2K"})")));
    const SmartSource source = addSource(QStringLiteral("A copper kettle"));
    const auto generator = generatorWith(token);

    generator->generateAndApplyTitle(source.id);
    fakes.fakes.time->advance(2s);

    ASSERT_TRUE(eventually([&] { return store.source(source.id)->title != source.title; }));
    // A raw literal: the log is expected to hold a backslash and the letter r, not the control
    // character. The loop below also covers the line that the store writes for the new title.
    EXPECT_TRUE(log.lines.contains(QStringLiteral(R"(SmartSourceTitleGenerator result: Kettle\rForged line\u001b[2K)")))
        << log.lines.join('\n').toStdString();
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\x1b')) << line.toStdString();
}

TEST_F(SmartSourceTitleGeneratorTest, FailuresAreOnlyLogged)
{
    const SmartSource source = addSource(QStringLiteral("Some source text for a title"));
    service.setReply(model, HttpReply::withStatus(402, R"({"error":"payment_required"})"));
    const auto generator = generatorWith(token);

    generator->generateAndApplyTitle(source.id);
    fakes.fakes.time->advance(2s);

    const QString skipped =
        QStringLiteral(R"(SmartSourceTitleGenerator skipped: proxyStatus(402, "{"error":"payment_required"}"))");
    ASSERT_TRUE(eventually([&] { return log.lines.contains(skipped); })) << log.lines.join('\n').toStdString();
    EXPECT_EQ(store.source(source.id)->title, source.title);
    // The two lines are the one for the start and the one for the skip.
    EXPECT_EQ(log.lines.filter(QStringLiteral("SmartSourceTitleGenerator")).size(), 2);
}

TEST_F(SmartSourceTitleGeneratorTest, SourceRemovedBeforeTheRequestGetsNoTitleAndNoLine)
{
    const SmartSource source = addSource(QStringLiteral("Captured and soon removed"));
    const auto generator = generatorWith(token);

    generator->generateAndApplyTitle(QUuid::createUuid());
    // The source disappears during the two-second wait, yet its request still goes out, as the one
    // request and the logged result show. The store then ignores a title for an identity it no
    // longer has. The call with the random identity sends nothing.
    generator->generateAndApplyTitle(source.id);
    store.remove(source.id);
    service.setReply(model, FakeAIService::chatReply(QStringLiteral(R"({"title":"Late"})")));
    fakes.fakes.time->advance(2s);

    ASSERT_TRUE(eventually([&] { return log.lines.contains("SmartSourceTitleGenerator result: Late"); }));
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_TRUE(log.lines.filter(QStringLiteral("[SmartSourceManager] updated AI title")).isEmpty());
}

TEST_F(SmartSourceTitleGeneratorTest, ErrorTable)
{
    const SmartSource source = addSource(QStringLiteral("Text for the error table"));
    // A row without a reply expects the failure before a request is sent. "<transport>" is no
    // error text but a marker for the row whose message is not compared. A title made up of
    // nothing but the token counts as empty, and a line break in an error body becomes a space.
    const struct {
        const char* name;
        std::optional<QString> stored;
        std::optional<HttpReply> reply;
        QString error;
    } cases[] = {
        {"no token at all", std::nullopt, std::nullopt, QStringLiteral("authUnavailable")},
        {"a token of spaces", QStringLiteral("   "), std::nullopt, QStringLiteral("authUnavailable")},
        {"payment required", token, HttpReply::withStatus(402, "Upgrade\nplease"),
         QStringLiteral(R"(proxyStatus(402, "Upgrade please"))")},
        {"a body that echoes the token", token, HttpReply::withStatus(500, "bad token " + token.toUtf8()),
         QStringLiteral(R"(proxyStatus(500, "bad token [token]"))")},
        {"a body that echoes it JSON-escaped", token, HttpReply::withStatus(401, R"({"error":"bad \u0074itle-secret-token"})"),
         QStringLiteral(R"(proxyStatus(401, "{"error":"bad [token]"}"))")},
        {"a title that is the token", token, FakeAIService::chatReply(R"({"title":"title-secret-token"})"),
         QStringLiteral("emptyTitle")},
        {"not a chat reply", token, HttpReply::json(R"({"id":"x"})"),
         QStringLiteral("The reply could not be decoded as SmartChatResponse: key \"choices\" is missing")},
        {"no choices", token, HttpReply::json(R"({"choices":[]})"), QStringLiteral("missingContent")},
        {"content that is no JSON", token, FakeAIService::chatReply(QStringLiteral("A title")),
         QStringLiteral("The reply could not be decoded as TitleResponse: not JSON (illegal value)")},
        {"content without a title", token, FakeAIService::chatReply(QStringLiteral(R"({"name":"x"})")),
         QStringLiteral("The reply could not be decoded as TitleResponse: key \"title\" is missing")},
        {"a title of spaces", token, FakeAIService::chatReply(QStringLiteral(R"({"title":"  \n "})")),
         QStringLiteral("emptyTitle")},
        {"a dropped connection", token, HttpReply::dropped(), QStringLiteral("<transport>")},
    };
    for (const auto& c : cases) {
        // The service keeps the requests of earlier rows, so the row is judged by the difference.
        const qsizetype requestsBefore = service.requests().size();
        // Otherwise the wait below would be satisfied at once by the previous row's line.
        log.lines.clear();
        if (c.reply)
            service.setReply(model, *c.reply);
        const auto generator = generatorWith(c.stored);

        // One source serves the whole table, because a failure leaves its title as it was.
        generator->generateAndApplyTitle(source.id);
        fakes.fakes.time->advance(2s);

        ASSERT_TRUE(eventually([&] { return !log.lines.filter(QStringLiteral("skipped: ")).isEmpty(); })) << c.name;
        const QString line = log.lines.filter(QStringLiteral("skipped: ")).first();
        const qsizetype requestsSent = service.requests().size() - requestsBefore;
        if (c.error == QStringLiteral("<transport>")) {
            // The network layer sends a request once more when its connection drops unanswered.
            EXPECT_GE(requestsSent, 1) << c.name;
        } else {
            EXPECT_EQ(line, QStringLiteral("SmartSourceTitleGenerator skipped: ") + c.error) << c.name;
            EXPECT_EQ(requestsSent, c.reply ? 1 : 0) << c.name;
        }
        EXPECT_EQ(store.source(source.id)->title, source.title) << c.name;
        EXPECT_TRUE(linesWithToken().isEmpty()) << c.name;
    }
}

TEST_F(SmartSourceTitleGeneratorTest, TokenIsSentTrimmedAndTheDeveloperTokenStandsIn)
{
    service.setReply(model, FakeAIService::chatReply(QStringLiteral(R"({"title":"T"})")));
    const SmartSource source = addSource(QStringLiteral("Token rules"));

    // The stored token has spaces before it and a line break after it; a line break cannot be part
    // of a header value.
    EXPECT_EQ(titleFor(source, QStringLiteral("  ") + token + QStringLiteral("\n")).value, QStringLiteral("T"));
    // Both variables are set and no account token is stored, so the second request must carry the
    // developer token.
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "developer-token");
    EXPECT_EQ(titleFor(source, std::nullopt).value, QStringLiteral("T"));

    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests().at(0).header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(service.requests().at(1).header("Authorization"), "Bearer developer-token");
    EXPECT_TRUE(linesWithToken().isEmpty());
    EXPECT_TRUE(log.lines.filter(QStringLiteral("developer-token")).isEmpty());
}

} // namespace
