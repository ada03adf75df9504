// The Smart Fill preview on the session's desktop: a browser window shows a loopback page that plays the
// spreadsheet, the sheet context reaches the program's bridge as a local program posts it, and the user's
// keys and clicks (xdotool) ask for a row preview, open the Format Rules beside it, apply a rule and close.
// The AI service is the fake one of tests/support, answering each field after its own delay.
#include "support/Chromium.h"
#include "support/Desktop.h"
#include "support/FakeAIService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeAIService;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;
using testsupport::HttpRequest;

namespace {

const QString panelName = QStringLiteral("^Vendrigal Paste Panel$");
const QString rulesName = QStringLiteral("^Format Rules$");
const QStringList headers = {"Name", "Email", "Phone"};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The labels a chat request asks for, in order, as its prompt lists them.
QStringList requestedLabels(const HttpRequest& request)
{
    static const QRegularExpression label(QStringLiteral("\\d+\\. label=\"([^\"]+)\""));
    QStringList labels;
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
    for (const QJsonValue& message : messages) {
        auto matches = label.globalMatch(message.toObject().value("content").toString());
        while (matches.hasNext())
            labels.append(matches.next().captured(1));
    }
    return labels;
}

// The model's answer: each field's value from the contact card, in capitals when a rule asks for it. A
// one-field request waits as long as its field is far down the row, so the answers arrive bottom up.
HttpReply answer(const HttpRequest& request)
{
    static const QMap<QString, QString> values = {
        {"Name", "Ann Lee"}, {"Email", "ann@example.org"}, {"Phone", "555-0100"}};
    const bool capitals = request.body.contains("UPPER CASE");
    QJsonArray items;
    const QStringList labels = requestedLabels(request);
    for (const QString& label : labels)
        items.append(FakeAIService::item(label, capitals ? values.value(label).toUpper() : values.value(label)));
    HttpReply reply = FakeAIService::previewReply(items);
    const auto delay = labels.size() == 1 ? std::chrono::milliseconds(2400 - 800 * headers.indexOf(labels.first()))
                                          : std::chrono::milliseconds(1500);
    return reply.after(delay);
}

QJsonObject contactCard()
{
    return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {"type", "text"},
            {"title", "Contact card"},
            {"preview", "Name: Ann Lee Email: ann@example.org"},
            {"rawText", "Name: Ann Lee\nEmail: ann@example.org\nPhone: 555-0100"},
            {"createdAt", 760000000.0}};
}

class SmartFillPreviewE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        if (!QFile::exists(QString::fromLatin1(e2e::Chromium::program)))
            GTEST_SKIP() << "needs Chromium";
    }
    void TearDown() override
    {
        if (app)
            app->terminate();
    }

    void startProgram()
    {
        app = std::make_unique<e2e::VendrigalProcess>();
        QFile file(app->configDir() + "/com.vendrigal.Vendrigal.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"vendrigal_smart_sources", QJsonArray{contactCard()}}}).toJson());
        file.close();
        app->environment().insert("VENDRIGAL_BRIDGE_PORT", QString::number(bridgePort));
        app->environment().insert("VENDRIGAL_SMART_PROXY_URL", ai.url().toString());
        app->environment().insert("VENDRIGAL_INTERNAL_DEBUG", "1");
        app->environment().insert("VENDRIGAL_SMART_DEV_BEARER_TOKEN", "e2e-token");
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << lines().toStdString();
        ASSERT_TRUE(app->waitForLine("LocalBridgeServer ready on port " + QString::number(bridgePort)));
    }
    // The spreadsheet's page in a browser window, which becomes the active window.
    void openSheet()
    {
        pages.setReply("GET", "/sheet",
                       HttpReply::html(R"(<!doctype html><html><head><title>Budget - Google Sheets</title></head>
<body style="font: 14px sans-serif"><table border="1" cellpadding="6">
<tr><th>Name</th><th>Email</th><th>Phone</th></tr><tr><td></td><td></td><td></td></tr></table></body></html>)"));
        browser = std::make_unique<e2e::Chromium>(pages.url(QStringLiteral("/sheet")).toString(), e2e::Chromium::Mode::window);
        ASSERT_TRUE(e2e::waitUntil([&] { return !(sheetWindow = e2e::shownWindow("Google Sheets")).isEmpty(); }, 60s))
            << browser->output().toStdString();
        e2e::xdotool({"windowactivate", "--sync", sheetWindow});
        ASSERT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == sheetWindow; }, 5s));
    }
    // The extension's post for the selected cell B2 of a table with the given headers, as a local program
    // sends it (no Origin).
    void postContext()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{"app", "Google Sheets"},
                                                          {"url", pages.url(QStringLiteral("/sheet")).toString()},
                                                          {"activeCell", "A2"},
                                                          {"activeRow", 2},
                                                          {"activeColumn", 1},
                                                          {"fieldName", "Name"},
                                                          {"neighboringHeaders", QJsonArray::fromStringList(headers)},
                                                          {"hasConfirmedTableContext", true}})
                                    .toJson(QJsonDocument::Compact);
        const QByteArray reply = e2e::sendRaw(
            bridgePort, "POST /google-sheets/live-selection HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(bridgePort)
                            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                            + "\r\n\r\n" + body);
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
        ASSERT_TRUE(app->waitForLine("Google Sheets context updated: cell=A2, field=Name, headers=3, confirmed=true"));
    }
    // Alt+V over the page: the panel opens on the Smart Sources, with the keyboard.
    QString openPanel()
    {
        const QRect sheet = e2e::windowGeometry(sheetWindow);
        e2e::moveMouse(sheet.topLeft() + QPoint(200, 200));
        e2e::key("alt+v");
        QString panel;
        e2e::waitUntil([&] { return !(panel = e2e::shownWindow(panelName)).isEmpty(); }, 5s);
        e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 2s);
        return panel;
    }
    void clickIn(const QString& window, const QPoint& offset)
    {
        e2e::click(e2e::windowGeometry(window).topLeft() + offset);
    }
    QString lines() const { return app ? app->lines().join('\n') : QString(); }

    const quint16 bridgePort = freePort();
    FakeAIService ai{FakeHttpServer::OwnThread};
    FakeHttpServer pages{FakeHttpServer::OwnThread};
    std::unique_ptr<e2e::VendrigalProcess> app;
    std::unique_ptr<e2e::Chromium> browser;
    QString sheetWindow;
};

} // namespace

TEST_F(SmartFillPreviewE2ETest, ARowPreviewFillsInOrderTakesFormatRulesAndCloses)
{
    ai.setResponder(QStringLiteral("gpt-4o-mini"), answer);
    startProgram();
    openSheet();
    postContext();
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();

    // Ctrl+→ on the selected source: the 430-wide preview with one waiting row per header.
    e2e::key("ctrl+Right");
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::windowGeometry(panel).width() == 430; }, 3s)) << lines().toStdString();
    EXPECT_EQ(e2e::windowGeometry(panel).height(), 248 + 60) << "three rows, and the Fill button's band";
    EXPECT_TRUE(app->waitForLine("SmartFillRequest created: mode=row, sources=1"));
    EXPECT_TRUE(app->waitForLine("SmartFill per-header extraction started: headers=3"));
    e2e::waitUntil([] { return false; }, 400ms);
    e2e::screenshot("smart-fill-preview-loading.png");

    ASSERT_TRUE(app->waitForLine("SmartFill displayed extracted item 3/3: Phone", 15s)) << lines().toStdString();
    EXPECT_EQ(app->linesStartingWith("SmartFill displayed extracted item"),
              (QStringList{"SmartFill displayed extracted item 1/3: Name", "SmartFill displayed extracted item 2/3: Email",
                           "SmartFill displayed extracted item 3/3: Phone"}));
    const QList<HttpRequest> asked = ai.requests();
    ASSERT_EQ(asked.size(), 3);
    QStringList fields;
    for (const HttpRequest& request : asked) {
        fields.append(requestedLabels(request));
        EXPECT_EQ(request.header("X-Vendrigal-Smart-Request-Id"), asked.first().header("X-Vendrigal-Smart-Request-Id"))
            << "one preview, one request id";
        EXPECT_EQ(request.header("Authorization"), "Bearer e2e-token");
    }
    fields.sort();
    EXPECT_EQ(fields, (QStringList{"Email", "Name", "Phone"})) << "one field per request";
    e2e::waitUntil([] { return false; }, 500ms); // the last value's slide-in
    e2e::screenshot("smart-fill-preview-filled.png");

    // Format opens the rules 8 to the right of the panel, tops aligned.
    clickIn(panel, QPoint(430 - 10 - 74 - 4 - 37, 23));
    QString rules;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(rules = e2e::shownWindow(rulesName)).isEmpty(); }, 3s)) << lines().toStdString();
    EXPECT_TRUE(app->waitForLine("Format Panel opened"));
    const QRect panelFrame = e2e::windowGeometry(panel);
    const QRect rulesFrame = e2e::windowGeometry(rules);
    EXPECT_EQ(rulesFrame.topLeft(), QPoint(panelFrame.right() + 1 + 8, panelFrame.top()));
    EXPECT_EQ(rulesFrame.size(), QSize(340, 350));

    // A rule for all fields, typed into the rules panel, which has the keyboard.
    clickIn(rules, QPoint(150, 125));
    EXPECT_EQ(e2e::xdotool({"getwindowfocus"}), rules);
    e2e::xdotool({"type", "--delay", "20", "UPPER CASE"});
    EXPECT_TRUE(e2e::waitUntil([&] { return app->lines().count("Common format instruction changed") == 10; }, 3s))
        << "one report per keystroke: " << app->lines().count("Common format instruction changed");
    e2e::screenshot("smart-fill-format-rules.png");

    // Apply asks for the whole row once more with the rule, and the rows change.
    clickIn(rules, QPoint(170, 350 - 12 - 17));
    ASSERT_TRUE(app->waitForLine("Format Apply requested: common=true, instructions=0"));
    e2e::waitUntil([] { return false; }, 300ms);
    e2e::screenshot("smart-fill-format-applying.png");
    ASSERT_TRUE(app->waitForLine("Format Apply success: updated items=3; panel remains open", 10s)) << lines().toStdString();
    ASSERT_EQ(ai.requests().size(), 4);
    EXPECT_EQ(requestedLabels(ai.requests().last()), headers);
    EXPECT_TRUE(ai.requests().last().body.contains("UPPER CASE"));
    e2e::waitUntil([] { return false; }, 300ms);
    e2e::screenshot("smart-fill-format-applied.png");

    // Close closes both, and the page is the active window again.
    clickIn(panel, QPoint(430 - 10 - 37, 23));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::shownWindow(panelName).isEmpty() && e2e::shownWindow(rulesName).isEmpty(); },
                               3s));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == sheetWindow; }, 3s));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) != panel; }, 3s));
}
