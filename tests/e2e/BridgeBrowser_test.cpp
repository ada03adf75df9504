// A real browser posting a sheet context to the bridge: headless Chromium loads a page from a loopback
// page server, and the page's script posts the context with fetch and JSON, as the extension does.
//
// A page served from http://127.0.0.1:<port> has that origin, which the bridge refuses. The "allowed"
// case therefore runs a bridge built by this test with that one page origin added to its allow-list
// (a construction option the program itself never sets); the real extension origins are covered by the
// unit tests at the wire level. The refused case runs the same page from a second page server, whose
// origin is not on the list.
#include "support/Chromium.h"
#include "platform/runtime/DescriptorBudget.h"
#include "support/E2EHarness.h"

#include "platform/runtime/Log.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "system/PermissionManager.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Serves the page that posts the context, and collects what the page reports back on /report.
class PageServer {
public:
    PageServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setPage(const QByteArray& page) { page_ = page; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort()); }
    QStringList reports;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& request = buffers_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray target = request.split(' ').value(1);
        buffers_.remove(socket);
        QByteArray status = "404 Not Found";
        QByteArray body;
        if (target == "/") {
            status = "200 OK";
            body = page_;
        } else if (target.startsWith("/report?")) {
            status = "204 No Content";
            reports.append(QUrlQuery(QString::fromUtf8(target.mid(8))).queryItemValue("result", QUrl::FullyDecoded));
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QByteArray page_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

QByteArray pagePostingTo(quint16 bridgePort)
{
    return R"(<!doctype html><html><body><script>
const report = (result) => fetch("/report?result=" + encodeURIComponent(result));
fetch("http://127.0.0.1:)" + QByteArray::number(bridgePort) + R"(/google-sheets/live-selection", {
  method: "POST",
  headers: { "Content-Type": "application/json" },
  body: JSON.stringify({ activeCell: "C7", activeRow: 7, activeColumn: 3, fieldName: "Price",
                         neighboringHeaders: ["Item", "Price", "Qty"], bridgeVersion: "e2e" })
}).then(r => r.text().then(t => report(r.status + " " + t)))
  .catch(e => report("failed: " + e));
</script></body></html>)";
}

class Lines {
public:
    Lines()
    {
        platform::Log::setSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~Lines() { platform::Log::setSink({}); }
    bool contains(const QString& line)
    {
        std::lock_guard lock(mutex_);
        return lines_.contains(line);
    }

private:
    std::mutex mutex_;
    QStringList lines_;
};

class BridgeBrowserTest : public ::testing::Test {
protected:
    // A bridge on a free port that also serves the given page origin, handing contexts to the store.
    std::unique_ptr<LocalBridgeServer> bridgeAllowing(const QString& origin)
    {
        LocalBridgeServer::Options options = LocalBridgeServer::defaultOptions(store);
        options.port = 0;
        options.extraAllowedOrigins = {origin};
        auto bridge = std::make_unique<LocalBridgeServer>(options, descriptors);
        bridge->start();
        return bridge;
    }

    PermissionManager permissions;
    GoogleSheetsContextStore store{permissions};
    platform::DescriptorBudget descriptors;
    Lines log;
};

TEST_F(BridgeBrowserTest, PageOnTheAllowListPostsTheContext)
{
    PageServer pages;
    auto bridge = bridgeAllowing(pages.origin());
    ASSERT_TRUE(bridge->isRunning());
    pages.setPage(pagePostingTo(bridge->port()));

    e2e::Chromium browser(pages.origin() + "/");
    ASSERT_TRUE(e2e::waitUntil([&] { return !pages.reports.isEmpty(); }, 60s)) << browser.output().toStdString();
    EXPECT_EQ(pages.reports.first(), R"(200 { "ok": true })");

    ASSERT_TRUE(e2e::waitUntil([&] { return store.latestContext.has_value(); }, 5s));
    EXPECT_EQ(store.latestContext->activeCell, "C7");
    EXPECT_EQ(store.latestContext->activeRow, 7);
    EXPECT_EQ(store.latestContext->activeColumn, 3);
    EXPECT_EQ(store.latestContext->fieldName, QStringLiteral("Price"));
    EXPECT_EQ(store.latestContext->neighboringHeaders, QStringList({"Item", "Price", "Qty"}));
    EXPECT_EQ(store.latestContext->bridgeVersion, "e2e");
    EXPECT_TRUE(log.contains("Google Sheets bridge CORS preflight received"));
    EXPECT_TRUE(log.contains("Google Sheets bridge payload received: bytes=136, cell=C7, field=Price, headers=3"));
    bridge->stop();
}

TEST_F(BridgeBrowserTest, PageOffTheAllowListIsRefused)
{
    PageServer allowedPages;
    PageServer otherPages;
    auto bridge = bridgeAllowing(allowedPages.origin());
    ASSERT_TRUE(bridge->isRunning());
    otherPages.setPage(pagePostingTo(bridge->port()));

    e2e::Chromium browser(otherPages.origin() + "/");
    ASSERT_TRUE(e2e::waitUntil([&] { return !otherPages.reports.isEmpty(); }, 60s)) << browser.output().toStdString();
    EXPECT_TRUE(otherPages.reports.first().startsWith("failed: ")) << otherPages.reports.first().toStdString();
    EXPECT_TRUE(log.contains("LocalBridgeServer refused request: origin not allowed"));
    EXPECT_FALSE(log.contains("Google Sheets bridge CORS preflight received"));

    // Nothing may reach the store, also not late.
    e2e::waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(store.latestContext.has_value());
    bridge->stop();
}

} // namespace
