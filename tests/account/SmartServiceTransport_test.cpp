/*
 * Checks two sides of SmartServiceTransport: how a server's body is prepared for the log, and how
 * an exchange with a local fake server ends. The exchange tests start send() as a coroutine and
 * collect its result or its exception as an outcome. One takes the network manager away while the
 * answer is still pending, the other lets the answer through.
 */
#include "account/SmartServiceTransport.h"

#include "common/Cancelled.h"
#include "support/FakeHttpServer.h"
#include "support/QtTestPrinters.h"
#include "support/TaskOutcome.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;

namespace {

const QString token = QStringLiteral("sk-secret-1");

TEST(SmartServiceTransport, ServerTextIsOneLineWithoutTheTokenAndCapped)
{
    // The escaped s in the second body shows that the token is found even when it is spelled with
    // a JSON escape. Bytes that are not valid UTF-8 give an empty text, and 5000 characters are
    // cut to 4096 plus an ellipsis, 4097 in all.
    const struct {
        QByteArray body;
        QString text;
    } cases[] = {
        {"bad token sk-secret-1\r\n\r\ntry again", QStringLiteral("bad token [token] try again")},
        {R"({"error":"bad \u0073k-secret-1"})", QStringLiteral(R"({"error":"bad [token]"})")},
        {"caf\xc3\xa9 ok", QStringLiteral(u"café ok")},
        {"not UTF-8 \xff", QString()},
        {QByteArray(5000, 'x'), QString(4096, QLatin1Char('x')) + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartServiceTransport::loggableBody(c.body, token), c.text) << c.body.left(40).toStdString();
}

TEST(SmartServiceTransportTest, AnExchangeStillWaitingWhenItsNetworkGoesEndsWithCancelled)
{
    FakeHttpServer server;
    server.setReply("POST", "/chat", HttpReply::hanging());
    auto network = std::make_unique<QNetworkAccessManager>();
    QCoro::Task<testsupport::TaskOutcome<SmartServiceResponse>> exchange = testsupport::catchingOutcome(
        SmartServiceTransport::send(*network, QNetworkRequest(server.url(QStringLiteral("/chat"))), "POST", "{}", 60s));
    // The request must have reached the server before the manager goes; otherwise the test would
    // not cover an exchange that is waiting for its answer.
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
