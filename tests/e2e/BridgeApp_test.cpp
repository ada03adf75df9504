// The bridge inside the real program: started at launch on the port the environment names, serving
// a local client, handing the context to the store, and stopped at shut-down.
#include "support/E2EHarness.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(BridgeAppTest, ProgramServesTheBridgeFromLaunchToShutDown)
{
    const quint16 port = freePort();
    const QString portText = QString::number(port);
    e2e::VendrigalProcess app;
    app.environment().insert("VENDRIGAL_BRIDGE_PORT", portText);
    app.start();
    ASSERT_TRUE(app.waitForLine("LocalBridgeServer ready on port " + portText)) << app.lines().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete."));

    const QStringList launch = app.lines().filter("LocalBridgeServer");
    EXPECT_EQ(launch.join('\n').toStdString(),
              QStringList({"[AppDelegate] starting LocalBridgeServer immediately", "LocalBridgeServer init",
                           "LocalBridgeServer.start() called", "LocalBridgeServer starting on port " + portText,
                           "LocalBridgeServer state changed: ready", "LocalBridgeServer ready on port " + portText,
                           "[AppDelegate] LocalBridgeServer should already be running",
                           "LocalBridgeServer.start() called", "LocalBridgeServer already running"})
                  .join('\n')
                  .toStdString());

    const QByteArray host = "Host: 127.0.0.1:" + portText.toUtf8() + "\r\n";
    EXPECT_TRUE(e2e::sendRaw(port, "GET /health HTTP/1.1\r\n" + host + "\r\n").startsWith("HTTP/1.1 200 OK\r\n"));
    const QByteArray body = R"({"activeCell":"D9","fieldName":"Total","neighboringHeaders":["Item","Total"]})";
    const QByteArray reply = e2e::sendRaw(port, "POST /google-sheets/live-selection HTTP/1.1\r\n" + host
                                            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(reply.endsWith(R"({ "ok": true })")) << reply.toStdString();
    EXPECT_TRUE(app.waitForLine("Google Sheets context updated: cell=D9, field=Total, headers=2, confirmed=true"));

    EXPECT_EQ(app.terminate(), 0);
    EXPECT_TRUE(app.lines().contains("LocalBridgeServer stopped"));
}

} // namespace
