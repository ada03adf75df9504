// Fill, Fill & Next and Auto Fill on the session's desktop: the real program types a row preview into a
// browser window whose page plays the spreadsheet. The page reports every paste (with the clipboard text
// it got) and every arrow key, and passes each new selection on to the program's bridge, as the sheet's
// extension does; the tests judge by what the page received.
#include "support/HudText.h"
#include "support/SmartFillSheetTest.h"

using namespace std::chrono_literals;
using e2e::SheetEvent;
using testsupport::HttpReply;
using testsupport::HttpRequest;

namespace {

const QString model = QStringLiteral("gpt-4o-mini");
// Newest first in the panel: Ann's card is the newer source, Bo's the older one.
const e2e::ContactCard ann{"Ann Lee", "ann@example.org", "555-0100"};
const e2e::ContactCard bo{"Bo Chen", "bo@example.net", "555-0199"};
const QString annRow = "Ann Lee\tann@example.org\t555-0100";
const QString boRow = "Bo Chen\tbo@example.net\t555-0199";
const QString lastRowShown = QStringLiteral("SmartFill displayed extracted item 3/3: Phone");

class PreviewFillE2ETest : public e2e::SmartFillSheetTest {
protected:
    void startWithBothCards()
    {
        ai.setResponder(model, [](const HttpRequest& request) { return answerFrom({ann, bo}, request); });
        startProgram(QJsonArray{ann.source(760000100.0), bo.source(760000000.0)});
    }

    // Alt+V, then Ctrl+→ on the selected (newest) source: its row preview, loaded; the panel's window.
    QString openRowPreview()
    {
        const qsizetype shown = app->lines().count(lastRowShown);
        const QString panel = openPanel();
        if (panel.isEmpty())
            return {};
        e2e::key("ctrl+Right");
        if (!e2e::waitUntil([&] { return app->lines().count(lastRowShown) > shown; }, 10s))
            return {};
        return panel;
    }

    // Clicks the Auto Fill button at the right of the Smart Source list's footer.
    void clickAutoFill(const QString& panel)
    {
        const QRect frame = e2e::windowGeometry(panel);
        clickIn(panel, QPoint(frame.width() - 10 - 35, frame.height() - 4 - 9));
    }

    bool waitForHud(const QString& text)
    {
        QString seen;
        const bool found = e2e::hudShows(text, 5s, seen);
        if (!found)
            ADD_FAILURE() << "the HUD read \"" << seen.toStdString() << "\", not \"" << text.toStdString() << "\"";
        return found;
    }
};

// The page reads the clipboard while it handles Ctrl+V, at once or after holding its thread 300 ms: a
// slow sheet still gets the values, never the text the fill gives back afterwards.
class RowFillE2ETest : public PreviewFillE2ETest, public testing::WithParamInterface<std::chrono::milliseconds> {};

} // namespace

TEST_P(RowFillE2ETest, FillTypesTheRowAndGivesTheClipboardBack)
{
    ai.setResponder(model, [](const HttpRequest& request) { return answerFrom({ann}, request); });
    startProgram(QJsonArray{ann.source(760000000.0)});
    e2e::run("sh", {"-c", "printf %s 'earlier text' | xclip -selection clipboard"});
    ASSERT_TRUE(e2e::waitUntil([] { return e2e::clipboardText() == QStringLiteral("earlier text"); }, 5s));
    openSheet(GetParam());

    const QString panel = openRowPreview();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();
    e2e::key("Return");

    ASSERT_TRUE(sheet.waitForEvents(1)) << lines().toStdString();
    ASSERT_TRUE(app->waitForLine("SmartFillExecutor completed")) << lines().toStdString();
    EXPECT_EQ(sheet.events(), QList<SheetEvent>{SheetEvent::paste("A2", annRow)}) << "one paste, no key";
    EXPECT_TRUE(e2e::waitUntil([] { return e2e::clipboardText() == QStringLiteral("earlier text"); }, 3s))
        << e2e::clipboardText().value_or("(no text)").toStdString();
    EXPECT_TRUE(e2e::shownWindow(panelName).isEmpty());
    EXPECT_EQ(e2e::activeWindow(), sheetWindow);
}

INSTANTIATE_TEST_SUITE_P(ReadingTheClipboard, RowFillE2ETest, testing::Values(0ms, 300ms),
                         [](const auto& info) { return info.param == 0ms ? "AtOnce" : "Late"; });

// A value edited in the preview is what the fill types. The edit starts with a click on the row's value
// while the Format Rules panel beside it has the keyboard: the click hands the keyboard back.
TEST_F(PreviewFillE2ETest, AValueEditedInThePreviewIsWhatTheFillTypes)
{
    ai.setResponder(model, [](const HttpRequest& request) { return answerFrom({ann}, request); });
    startProgram(QJsonArray{ann.source(760000000.0)});
    openSheet();
    const QString panel = openRowPreview();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();

    clickIn(panel, QPoint(430 - 10 - 74 - 4 - 37, 23)); // Format
    QString rules;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(rules = e2e::shownWindow(QStringLiteral("^Format Rules$"))).isEmpty(); }, 3s))
        << lines().toStdString();
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == rules; }, 3s));

    // The second row's value: rows of 32 from 54 below the card's top, values from 154 across.
    clickIn(panel, QPoint(230, 54 + 32 + 16));
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 3s));
    e2e::key("ctrl+a");
    e2e::xdotool({"type", "--delay", "20", "ann@example.com"});
    e2e::key("Return"); // ends the edit
    e2e::key("Return"); // fills

    ASSERT_TRUE(sheet.waitForEvents(1)) << lines().toStdString();
    EXPECT_EQ(sheet.events(), QList<SheetEvent>{SheetEvent::paste("A2", "Ann Lee\tann@example.com\t555-0100")});
}

TEST_F(PreviewFillE2ETest, FillAndNextMovesDownAndOpensTheNextSourcesPreview)
{
    startWithBothCards();
    openSheet();
    const QString panel = openRowPreview();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();
    const qsizetype asked = ai.requests().size();

    e2e::key("ctrl+Return");
    ASSERT_TRUE(sheet.waitForEvents(2)) << lines().toStdString();
    EXPECT_EQ(sheet.events(), (QList<SheetEvent>{SheetEvent::paste("A2", annRow), SheetEvent::key("A3", "ArrowDown")}));
    ASSERT_TRUE(app->waitForLine("Fill & Next context advanced: mode=row")) << lines().toStdString();

    // The panel opens again on Bo's row preview, for the sheet's new row, and types nothing by itself.
    ASSERT_TRUE(app->waitForLine("Preview Fill & Next requested: mode=row, hasContinuationSource=true"));
    ASSERT_TRUE(e2e::waitUntil([&] { return app->lines().count(lastRowShown) == 2; }, 10s)) << lines().toStdString();
    EXPECT_EQ(e2e::windowGeometry(e2e::shownWindow(panelName)).width(), 430);
    const QList<HttpRequest> requests = ai.requests().mid(asked);
    ASSERT_FALSE(requests.isEmpty());
    for (const HttpRequest& request : requests)
        EXPECT_TRUE(request.body.contains("Bo Chen")) << request.body.toStdString();
    EXPECT_EQ(app->lines().count("Preview Fill requested: mode=Fill Row"), 1);
    EXPECT_EQ(sheet.events().size(), 2);
    e2e::key("Escape");
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::shownWindow(panelName).isEmpty(); }, 3s));
}

TEST_F(PreviewFillE2ETest, AutoFillOnTheNewerSourceFillsBothRowsAndCompletes)
{
    startWithBothCards();
    openSheet();
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();

    clickAutoFill(panel);
    ASSERT_TRUE(app->waitForLine("Auto Fill started: source=Contact card of Ann Lee")) << lines().toStdString();
    ASSERT_TRUE(sheet.waitForEvents(3, 20s)) << lines().toStdString();
    ASSERT_TRUE(e2e::waitUntil([&] { return app->lines().count("SmartFillExecutor completed") == 2; }, 5s))
        << lines().toStdString();
    waitForHud("Auto Fill Complete");
    EXPECT_EQ(sheet.events(), (QList<SheetEvent>{SheetEvent::paste("A2", annRow), SheetEvent::key("A3", "ArrowDown"),
                                                 SheetEvent::paste("A3", boRow)}));
    EXPECT_EQ(app->lines().count("SmartFillExecutor moving to next row"), 1) << "no move after the last source";
    EXPECT_FALSE(app->lines().contains("Auto Fill stopped"));
    EXPECT_TRUE(e2e::shownWindow(panelName).isEmpty());
}

TEST_F(PreviewFillE2ETest, StopDuringAutoFillEndsItAndNothingMoreIsTyped)
{
    // Bo's preview never comes, so Auto Fill waits on it with the panel open.
    ai.setResponder(model, [](const HttpRequest& request) {
        return request.body.contains("Bo Chen") ? HttpReply::hanging() : answerFrom({ann}, request);
    });
    startProgram(QJsonArray{ann.source(760000100.0), bo.source(760000000.0)});
    openSheet();
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();
    clickAutoFill(panel);
    ASSERT_TRUE(sheet.waitForEvents(2, 20s)) << lines().toStdString();
    ASSERT_TRUE(e2e::waitUntil([&] { return !e2e::shownWindow(panelName).isEmpty(); }, 10s));
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == e2e::shownWindow(panelName); }, 5s));

    e2e::key("Escape");
    ASSERT_TRUE(app->waitForLine("Auto Fill stopped")) << lines().toStdString();
    waitForHud("Auto Fill Stopped");
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::shownWindow(panelName).isEmpty(); }, 3s));

    // The user moves about in the sheet and asks for a row preview there: it waits for their Fill, as
    // Auto Fill is over.
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == sheetWindow; }, 3s));
    const qsizetype reports = contextReports("A3");
    e2e::key("Up");
    e2e::key("Down");
    ASSERT_TRUE(waitForContextReports("A3", reports + 1)) << lines().toStdString();
    ASSERT_FALSE(openRowPreview().isEmpty()) << lines().toStdString();
    EXPECT_EQ(app->lines().count("Preview Fill requested: mode=Fill Row"), 1) << lines().toStdString();
    EXPECT_EQ(sheet.events(), (QList<SheetEvent>{SheetEvent::paste("A2", annRow), SheetEvent::key("A3", "ArrowDown"),
                                                 SheetEvent::key("A2", "ArrowUp"), SheetEvent::key("A3", "ArrowDown")}));
    e2e::key("Escape");
}
