#include "account/SmartServiceTransport.h"

#include "common/Cancelled.h"
#include "support/FakeHttpServer.h"
#include "support/TaskOutcome.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;

namespace {

TEST(SmartServiceTransportTest, AnExchangeStillWaitingWhenItsNetworkGoesEndsWithCancelled)
{
    FakeHttpServer server;
    server.setReply("POST", "/chat", HttpReply::hanging());
    auto network = std::make_unique<QNetworkAccessManager>();
    QCoro::Task<testsupport::TaskOutcome<SmartServiceResponse>> exchange = testsupport::catchingOutcome(
        SmartServiceTransport::send(*network, QNetworkRequest(server.url(QStringLiteral("/chat"))), "POST", "{}", 60s));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_FALSE(exchange.isReady());

    network.reset();

    ASSERT_TRUE(exchange.isReady()) << "the exchange ended with its network";
    EXPECT_TRUE(QCoro::waitFor(std::move(exchange)).errorAs<Cancelled>());
}

TEST(SmartServiceTransportTest, AnAnswerStillArrivesWhileTheNetworkLives)
{
    FakeHttpServer server;
    server.setReply("POST", "/chat", HttpReply::json(R"({"ok":true})"));
    QNetworkAccessManager network;
    const testsupport::TaskOutcome<SmartServiceResponse> answered = testsupport::awaitOutcome(
        SmartServiceTransport::send(network, QNetworkRequest(server.url(QStringLiteral("/chat"))), "POST", "{}", 60s));
    ASSERT_TRUE(answered.value);
    EXPECT_EQ(answered.value->status, 200);
    EXPECT_EQ(answered.value->body, QByteArray(R"({"ok":true})"));
}

} // namespace
