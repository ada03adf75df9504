// The Smart Fill preview on the session's desktop: a browser window shows a loopback page that plays the
// spreadsheet, the sheet context reaches the program's bridge as a local program posts it, and the user's
// keys and clicks (xdotool) ask for a row preview, open the Format Rules beside it, apply a rule and close.
// The AI service is the fake one of tests/support, answering each field after its own delay.
#include "support/SmartFillSheetTest.h"

using namespace std::chrono_literals;
using testsupport::FakeAIService;
using testsupport::HttpReply;
using testsupport::HttpRequest;

namespace {

const QString rulesName = QStringLiteral("^Format Rules$");
const e2e::ContactCard ann{"Ann Lee", "ann@example.org", "555-0100"};

class SmartFillPreviewE2ETest : public e2e::SmartFillSheetTest {
protected:
    // The model's answer from the card, in capitals when a rule asks for it. A one-field request waits
    // as long as its field is far down the row, so the answers arrive bottom up.
    static HttpReply answer(const HttpRequest& request)
    {
        const bool capitals = request.body.contains("UPPER CASE");
        QJsonArray items;
        const QStringList labels = requestedLabels(request);
        for (const QString& label : labels)
            items.append(FakeAIService::item(label, capitals ? ann.value(label).toUpper() : ann.value(label)));
        HttpReply reply = FakeAIService::previewReply(items);
        const auto delay = labels.size() == 1
            ? std::chrono::milliseconds(2400 - 800 * headers.indexOf(labels.first()))
            : std::chrono::milliseconds(1500);
        return reply.after(delay);
    }
};

} // namespace

TEST_F(SmartFillPreviewE2ETest, ARowPreviewFillsInOrderTakesFormatRulesAndCloses)
{
    ai.setResponder(QStringLiteral("gpt-4o-mini"), answer);
    startProgram(QJsonArray{ann.source(760000000.0)});
    openSheet();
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
