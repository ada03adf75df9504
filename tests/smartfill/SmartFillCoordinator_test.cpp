#include "smartfill/SmartFillCoordinator.h"
#include "platform/runtime/DescriptorBudget.h"

#include "ai/SmartFillFixtures.h"
#include "common/DevConfig.h"
#include "smartfill/SmartAIClientError.h"
#include "smartfill/SmartSourceHydrator.h"
#include "smartfill/ai/OpenAISmartAIClient.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "sources/pages/URLContentFetcher.h"
#include "support/FakeAIService.h"
#include "support/FakeSmartAIClient.h"
#include "support/QtTestPrinters.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

using namespace fixtures;
using namespace std::chrono_literals;
using testsupport::FakeAIService;
using testsupport::FakeSmartAIClient;

namespace {

class SmartFillCoordinatorTest : public testing::Test {
protected:
    SmartFillCoordinatorTest()
    {
        auto owned = std::make_unique<FakeSmartAIClient>();
        client = owned.get();
        coordinator = std::make_unique<SmartFillCoordinator>(std::move(owned), hydrator);
    }

    SmartFillRequest columnRequest()
    {
        SmartFillRequest r = request(SmartFillMode::column, std::nullopt, {source(1, "A", "a"), source(2, "B", "b")},
                                     context("Price"));
        r.formatInstructions = {{"Price", "yen"}, {"Name", "short"}, {"Size", "cm"}};
        return r;
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    SmartSourceManager sources;
    platform::DescriptorBudget descriptors;
    PageWorkPool pages{PageWorkPool::Options{}};
    SmartSourceFetchCache fetchCache{[this](QUrl url) { return URLContentFetcher::fetchSmartSource(url, descriptors, pages); }};
    SmartSourceHydrator hydrator{sources, fetchCache};
    FakeSmartAIClient* client = nullptr;
    std::unique_ptr<SmartFillCoordinator> coordinator;
};

} // namespace

TEST_F(SmartFillCoordinatorTest, LogsTheRequestAndHandsItOnUnchangedWithoutURLSources)
{
    const SmartFillRequest r = columnRequest();
    const auto outcome = testsupport::awaitOutcome(coordinator->generatePreview(r));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->requestID, r.id);
    ASSERT_EQ(client->requests.size(), 1);
    EXPECT_EQ(client->requests[0], r);
    EXPECT_EQ(log.lines, (QStringList{"SmartFillCoordinator received request: mode=column, sources=2",
                                      "SmartFillCoordinator formatInstructions count=3"}));
}

TEST_F(SmartFillCoordinatorTest, ClientErrorsReachTheCallerUnchanged)
{
    client->respond = [](SmartFillRequest) -> QCoro::Task<SmartFillResult> {
        throw SmartAIClientError::authRequired(401, "Missing Smart Account token.");
        co_return SmartFillResult{};
    };
    const auto error = testsupport::awaitOutcome(coordinator->generatePreview(columnRequest())).errorAs<SmartAIClientError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), SmartAIClientError::Kind::authRequired);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(log.lines.size(), 2);
}

TEST_F(SmartFillCoordinatorTest, TwoPreviewsAtOnceCompleteIndependently)
{
    // The first answer comes later than the second.
    client->respond = [](SmartFillRequest r) -> QCoro::Task<SmartFillResult> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(r.mode == SmartFillMode::row ? 200ms : 0ms);
        co_await timer;
        co_return SmartFillResult{r.id, r.mode, {}, r.createdAt};
    };
    SmartFillRequest slow = columnRequest();
    slow.mode = SmartFillMode::row;
    SmartFillRequest quick = columnRequest();
    quick.id = uuid(902);

    QList<QUuid> finished;
    auto track = [&](SmartFillRequest r) -> QCoro::Task<> {
        finished.append((co_await coordinator->generatePreview(r)).requestID);
    };
    auto both = [&]() -> QCoro::Task<> {
        auto a = track(slow);
        auto b = track(quick);
        co_await std::move(a);
        co_await std::move(b);
    };
    QCoro::waitFor(both());
    EXPECT_EQ(finished, (QList<QUuid>{quick.id, slow.id}));
}

TEST_F(SmartFillCoordinatorTest, TheDefaultClientIsTheProxyClientOnTheConfiguredAddress)
{
    FakeAIService service;
    service.setReply(OpenAISmartAIClient::primaryModel, FakeAIService::previewReply({FakeAIService::item("Price", "¥5")}));
    env.set("VENDRIGAL_SMART_PROXY_URL", service.url().toEncoded());
    env.set("VENDRIGAL_SMART_AI_CLIENT", "mock");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    env.set("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "dev-coordinator-token");
    DevConfig::resetNoticesForTests();

    // No account token is stored.
    const StoredTokenReader noStoredToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    SmartFillCoordinator real(SmartFillCoordinator::makeDefaultClient(noStoredToken), hydrator);
    EXPECT_EQ(log.lines, (QStringList{"MockSmartAIClient ignored in release build", "SmartAIClient mode: openai",
                                      "SmartFillCoordinator using OpenAISmartAIClient"}));
    auto* proxy = dynamic_cast<OpenAISmartAIClient*>(&real.aiClient());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->proxyURL(), service.url());

    const SmartSource page = productPage();
    const auto outcome = testsupport::awaitOutcome(
        real.generatePreview(request(SmartFillMode::cell, page, {page}, context("Price"))));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->items.value(0).value, "¥5");
    EXPECT_EQ(service.requests().value(0).header("Authorization"), "Bearer dev-coordinator-token");
}
