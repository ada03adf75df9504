// The paste panel on the session's desktop: Alt+V opens it at the mouse over the fixture editor, and the
// user's keys and clicks (xdotool) paste into the editor, follow it and close the panel.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/ProgramTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The anchors make the pattern match the whole title, so a window whose title merely contains
// these words is not taken for the panel.
const QString panelName = QStringLiteral("^Vendrigal Paste Panel$");
// Newest first, as the panel lists them: Return on a fresh panel pastes "gamma", the second row is
// "beta", and a paste of the whole queue starts from the end with "alpha".
const QStringList queue = {"gamma", "beta", "alpha"};

// The line the editor reports when its whole text is this one. Spaces stay as they are, while line
// breaks and tabs are percent-encoded, so any text fits on one line: "alpha\nbeta" becomes
// "text=alpha%0Abeta".
QString editorLine(const QString& text)
{
    return "text=" + QString::fromUtf8(text.toUtf8().toPercentEncoding(" "));
}

// One stored smart source. The preview doubles as the raw text, and each call makes a new id, so
// two sources with the same title would still be distinct.
QJsonObject smartSource(const QString& title, const QString& preview)
{
    return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {"type", "text"},
            {"title", title},
            {"preview", preview},
            {"rawText", preview},
            {"createdAt", 760000000.0}};
}

// Each test calls start() itself, rather than SetUp() doing it, so that it can choose the
// settings. The other helpers use the program and the editor that start() creates, so it has to
// come first.
class PastePanelE2ETest : public e2e::ProgramTest {
protected:
    // Starts the program on these settings with the editor in front.
    void start(QJsonObject settings = {{"savedSnippets", QJsonArray::fromStringList(queue)}})
    {
        app = std::make_unique<e2e::VendrigalProcess>();
        // The settings are written and the file closed before the program starts, so that it finds
        // them complete when it launches.
        QFile file(app->configDir() + "/com.vendrigal.Vendrigal.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        app->start();
        // Alt+V does nothing until the program has its shortcuts, so no key is sent before this
        // line appears in its log.
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        editor = std::make_unique<e2e::FixtureEditor>(QStringLiteral("Paste Target"));
        ASSERT_GT(editor->pid, 0);
        // Kept as decimal text, the form in which window ids are passed to xdotool and compared
        // with its answers.
        editorWindow = QString::number(editor->window);
        ASSERT_TRUE(editor->activate());
        // Measured once, here; a test that moves the editor has to ask for its position again.
        editorFrame = e2e::windowGeometry(editorWindow);
    }
    // Alt+V with the mouse at the point; the panel's window once it shows.
    QString openPanelAt(const QPoint& mouse)
    {
        // The mouse goes first, because the panel takes its place from where the pointer is when
        // Alt+V arrives.
        e2e::moveMouse(mouse);
        e2e::key("alt+v");
        QString panel;
        // Each poll stores what it found, so after 5 s without a panel the result is an empty
        // string, which the tests check for.
        e2e::waitUntil([&] { return !(panel = e2e::shownWindow(panelName)).isEmpty(); }, 5s);
        // Let the panel take the keyboard before the next key.
        e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 2s);
        return panel;
    }
    bool waitForPanelToClose() { return e2e::waitUntil([] { return e2e::shownWindow(panelName).isEmpty(); }, 3s); }
    QStringList storedQueue() const
    {
        // Read from disk on every call, so that a test can poll it until the program has saved a
        // change. Without the "savedSnippets" key the list is empty.
        QFile file(app->configDir() + "/com.vendrigal.Vendrigal.json");
        file.open(QIODevice::ReadOnly);
        QStringList items;
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value("savedSnippets").toArray())
            items.append(value.toString());
        return items;
    }
    // Empties the editor, which has the keyboard again after a paste.
    void clearEditor()
    {
        // The editor reports its whole text, so without this a second paste would be judged
        // together with the first.
        e2e::key("ctrl+a");
        e2e::key("BackSpace");
        ASSERT_TRUE(editor->waitForLine("text="));
    }
    QString lines() const { return app->lines().join('\n') + "\n--- editor:\n" + editor->lines.join('\n'); }

    std::unique_ptr<e2e::FixtureEditor> editor;
    QString editorWindow;
    QRect editorFrame;
};

} // namespace

TEST_F(PastePanelE2ETest, AltVOpensBelowAndRightOfTheMouseAndReturnPastesTheNewestEntry)
{
    start();
    // The panel's corner lies 4 to the right of the mouse and 8 below it: 300 + 4 = 304 and 200 +
    // 8 = 208.
    const QString panel = openPanelAt({300, 200});
    ASSERT_FALSE(panel.isEmpty()) << lines().toStdString();
    // Three rows: 28 x 3 + 39 + 4 x 2 + 24 high.
    EXPECT_EQ(e2e::windowGeometry(panel), QRect(304, 208, 230, 155));
    e2e::key("Return");
    EXPECT_TRUE(editor->waitForLine(editorLine("gamma"))) << lines().toStdString();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedQueue(), queue) << "without \"Delete items after paste\" the entry stays";
}

TEST_F(PastePanelE2ETest, NearTheScreensCornerThePanelStaysOnTheScreen)
{
    start();
    const QString panel = openPanelAt({1275, 795});
    ASSERT_FALSE(panel.isEmpty());
    // The usual offset would put the corner at (1279, 803), off the 1280 x 800 screen. The panel
    // is moved back until it touches the right and bottom edges, at (1050, 645).
    EXPECT_EQ(e2e::windowGeometry(panel), QRect(1280 - 230, 800 - 155, 230, 155));
}

TEST_F(PastePanelE2ETest, AltVTwiceThenReturnPastesTheSecondEntry)
{
    start();
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    // With the panel already open, the shortcut moves the selection down a row instead of opening
    // another panel.
    e2e::key("alt+v");
    e2e::key("Return");
    EXPECT_TRUE(editor->waitForLine(editorLine("beta"))) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, TheDigitTwoAndShiftTwoPasteTheSecondEntry)
{
    start();
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::key("2");
    ASSERT_TRUE(editor->waitForLine(editorLine("beta"))) << lines().toStdString();
    ASSERT_TRUE(waitForPanelToClose());
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::key("shift+2");
    // The editor was not cleared, so the second "beta" lands after the first.
    EXPECT_TRUE(editor->waitForLine(editorLine("betabeta"))) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, OnAFrenchKeyboardTheSecondKeyOfTheNumberRowPastesTheSecondEntry)
{
    start();
    // The server's layout for this test only; the key that types "2" with Shift types "é" without.
    e2e::KeyboardLayout french(QStringLiteral("fr"));
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    // The unshifted key produces "é", not a digit, so the panel has to go by the key's place in
    // the number row and not by the character.
    e2e::key("eacute");
    EXPECT_TRUE(editor->waitForLine(editorLine("beta"))) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, CtrlDownAndCtrlRightPasteTheWholeQueueOldestFirst)
{
    start();
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::key("ctrl+Down");
    // The stored order reversed and joined with line breaks; Ctrl+Right below does the same with
    // tabs.
    ASSERT_TRUE(editor->waitForLine(editorLine("alpha\nbeta\ngamma"))) << lines().toStdString();
    ASSERT_TRUE(waitForPanelToClose());
    clearEditor();
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::key("ctrl+Right");
    EXPECT_TRUE(editor->waitForLine(editorLine("alpha\tbeta\tgamma"))) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, AClickOnARowPastesItAndKeepsIt)
{
    // Deleting is switched on here, since with it off a kept entry would prove nothing about
    // clicks.
    start({{"savedSnippets", QJsonArray::fromStringList(queue)}, {"deletePastedQueueItems", true}});
    const QString panel = openPanelAt({300, 200});
    ASSERT_FALSE(panel.isEmpty());
    // The second row: 34 from the card's top to the first row, rows 28 high and 4 apart.
    const QRect frame = e2e::windowGeometry(panel);
    // One row further down is 28 + 4 = 32, and 14 is half a row, so the click lands in the middle
    // of "beta", 80 below the panel's top.
    e2e::click(frame.topLeft() + QPoint(60, 34 + 32 + 14));
    EXPECT_TRUE(editor->waitForLine(editorLine("beta"))) << lines().toStdString();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedQueue(), queue) << "a clicked entry stays, whatever the setting";

    // Return with the setting on removes the pasted entry.
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::key("Return");
    EXPECT_TRUE(editor->waitForLine(editorLine("betagamma"))) << lines().toStdString();
    // Polled, as the file may be saved a little after the text reaches the editor.
    EXPECT_TRUE(e2e::waitUntil([&] { return storedQueue() == QStringList{"beta", "alpha"}; }, 3s))
        << storedQueue().join('|').toStdString();
}

TEST_F(PastePanelE2ETest, AClickOnTheDesktopKeepsThePanelAClickInTheHostClosesIt)
{
    start();
    ASSERT_FALSE(openPanelAt({300, 200}).isEmpty());
    e2e::click({40, 760}); // the desktop
    // A condition that is never true makes this a plain 300 ms pause, time for a panel that
    // wrongly reacts to the click to close.
    e2e::waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(e2e::shownWindow(panelName).isEmpty()) << "a click outside the host leaves the panel open";
    e2e::click(editorFrame.center() + QPoint(100, 60));
    EXPECT_TRUE(waitForPanelToClose()) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, ThePanelFollowsItsHostAndClosesWithIt)
{
    start();
    const QString panel = openPanelAt({300, 200});
    ASSERT_FALSE(panel.isEmpty());
    const QRect before = e2e::windowGeometry(panel);
    // xdotool places the client window at the given point (its own reports count the frame in).
    const QPoint host = e2e::clientOrigin(editorWindow);
    e2e::xdotool({"windowmove", editorWindow, QString::number(host.x() + 30), QString::number(host.y())});
    // The host's own move is awaited first, so the next wait measures only how the panel follows:
    // the same 30 to the right, at an unchanged height.
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::clientOrigin(editorWindow) == host + QPoint(30, 0); }, 2s));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::windowGeometry(panel).topLeft() == before.topLeft() + QPoint(30, 0); },
                               2s))
        << e2e::windowGeometry(panel).x() - before.x();

    editor.reset(); // the host's window goes away
    EXPECT_TRUE(waitForPanelToClose()) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, AfterEscapeTheHostIsTheActiveWindowAgain)
{
    start();
    const QString panel = openPanelAt({300, 200});
    ASSERT_FALSE(panel.isEmpty());
    EXPECT_EQ(e2e::xdotool({"getwindowfocus"}), panel) << "the panel has the keyboard while it is open";
    e2e::key("Escape");
    EXPECT_TRUE(waitForPanelToClose());
    // The window manager may hand activation back slightly after the panel has gone, hence the
    // wait.
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == editorWindow; }, 3s));
    // Typing goes to the host again.
    e2e::xdotool({"type", "ok"});
    EXPECT_TRUE(editor->waitForLine(editorLine("ok"))) << lines().toStdString();
}

TEST_F(PastePanelE2ETest, ScreenshotsOfTheQueueAndSmartSourceModes)
{
    const QStringList five = {"Meeting notes for Thursday", "https://example.org/pricing", "alpha", "beta",
                              "A longer entry that does not fit on one row"};
    start({{"savedSnippets", QJsonArray::fromStringList(five)},
           {"vendrigal_smart_sources",
            QJsonArray{smartSource("Quarterly report", "Revenue grew 12% in the third quarter\nCosts fell"),
                       smartSource("example.org", "Source URL: https://example.org/")}}});
    const QString panel = openPanelAt({300, 200});
    ASSERT_FALSE(panel.isEmpty());
    // The first row starts out selected, so four steps reach the fifth.
    for (int i = 0; i < 4; ++i)
        e2e::key("Down"); // row 5: the list expands to nine rows
    // Five rows of 28, the 39 + 24 = 63 around them and four gaps of 4 make 219. Waiting for this
    // height keeps the screenshot from catching the panel before it has grown.
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::windowGeometry(panel).height() == 28 * 5 + 63 + 16; }, 2s));
    e2e::screenshot("paste-panel-queue.png");

    e2e::key("Tab");
    // Tab switches to the two smart sources: 56 + 63 and one gap of 4 make 123.
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::windowGeometry(panel).height() == 28 * 2 + 63 + 4; }, 2s));
    e2e::screenshot("paste-panel-smart-sources.png");
    e2e::key("Escape");
}
