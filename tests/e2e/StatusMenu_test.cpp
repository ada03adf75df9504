// The tray menu and the snippet editor on a real display with a tray host: the user's clicks and keys
// come from xdotool, the results are read from the settings file and the program's log.
#include "X11Display.h"
#include "support/Desktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSaveFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using e2e::output;
using e2e::visibleWindows;
using e2e::windowGeometry;
using e2e::xdotool;

// Without --sync: xdotool waits for a motion that never comes when the pointer is there already. Waits
// until the server has the pointer there.
void moveMouse(const QPoint& point)
{
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    // With --shell, xdotool prints the position as X= and Y= lines first, so the start of its
    // output is enough to compare.
    const QString at = QStringLiteral("X=%1\nY=%2").arg(point.x()).arg(point.y());
    e2e::waitUntil([&] { return xdotool({"getmouselocation", "--shell"}).startsWith(at); }, 5s);
}

// The button press lands wherever the pointer is, so the move has to be confirmed before it is
// sent.
void click(const QPoint& point)
{
    moveMouse(point);
    xdotool({"click", "1"});
}

// Nothing here confirms that the key took effect. The pause gives the menu or editor time to
// handle it before the next key arrives, which matters for runs such as four Ups and a Return.
void key(const QString& name)
{
    xdotool({"key", name});
    QThread::msleep(120);
}

// The pictures go under the source tree, not a temporary folder, so they are still there after the
// run.
QString screenshotPath(const QString& name)
{
    const QString folder = QDir(QStringLiteral(VENDRIGAL_SOURCE_DIR)).filePath("build/screenshots");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// The program with a prepared queue, its tray icon docked, and helpers to open its menus.
class StatusMenuTest : public ::testing::Test {
protected:
    // The queue is written before the start so that the program launches with three known entries.
    // The launch line and the docked icon are then awaited in turn, because every test begins by
    // clicking that icon. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        writeSettings(QJsonObject{{"savedSnippets", QJsonArray{"alpha text", "beta text", "gamma text"}}});
        app.start();
        ASSERT_TRUE(app.waitForLineStartingWith("[AppDelegate] Launch complete."))
            << app.standardError().toStdString();
        ASSERT_TRUE(e2e::waitUntil([this] { return !trayIcon().isEmpty(); }, 10s)) << "the icon never docked";
    }
    // Sent while the program still runs, since the fixture's members are destroyed only after
    // this. Repeated because a submenu and its parent menu may both be open.
    void TearDown() override { xdotool({"key", "Escape", "Escape", "Escape"}); }

    // QSaveFile writes to a temporary file and puts it in place on commit, so the settings file
    // never holds half of the JSON.
    void writeSettings(const QJsonObject& settings)
    {
        QSaveFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        ASSERT_TRUE(file.commit());
    }
    // Read from disk on each call, so a polling test sees what the program has stored so far. A
    // file that is missing or does not parse gives an empty object, and the poll simply tries
    // again.
    QJsonObject settings() const
    {
        QFile file(settingsPath());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString settingsPath() const { return QDir(app.configDir()).filePath("com.vendrigal.Vendrigal.json"); }

    QString trayIcon() const { return e2e::trayIcon(app.pid()); }
    QStringList openMenus(const QStringList& except = {}) const { return e2e::openMenus(app.pid(), except); }
    QString openStatusMenu() { return e2e::openStatusMenu(app.pid()); }
    // Opens History (the first item) from the open status menu; returns its submenu window.
    QString openHistory(const QString& statusMenu)
    {
        // Down selects the first item and Right opens its submenu. The new window is told apart by
        // leaving the status menu out of the list; if none appears within 5 seconds the result is
        // an empty string, which callers must check.
        key("Down");
        key("Right");
        QString history;
        e2e::waitUntil([&] {
            history = openMenus({statusMenu}).value(0);
            return !history.isEmpty();
        }, 5s);
        // Lets the submenu settle before callers read its geometry.
        QThread::msleep(300);
        return history;
    }
    // The middle of History row `index` (from 0) of `rows`, at `x` from the row's left edge.
    QPoint historyRow(const QString& history, int index, int rows, int fromLeft) const
    {
        const QRect rect = windowGeometry(history);
        // Rows are 28 high, and the height left over is split evenly above and below them. For
        // three rows in a window 96 high the padding is 6, so row 1 has its middle at 6 + 28 + 14
        // = 48. `rows` must be the number of rows shown now, or the padding comes out wrong.
        const int padding = (rect.height() - rows * 28) / 2;
        return QPoint(rect.left() + fromLeft, rect.top() + padding + index * 28 + 14);
    }
    QStringList storedQueue() const
    {
        QStringList queue;
        for (const QJsonValue& value : settings().value("savedSnippets").toArray())
            queue.append(value.toString());
        return queue;
    }

    // Googletest builds a new fixture for each test, so each test gets a program process of its
    // own.
    e2e::VendrigalProcess app;
};

TEST_F(StatusMenuTest, TheTrayMenuOpensAndARowIsDeletedWhileItStaysOpen)
{
    const QString statusMenu = openStatusMenu();
    ASSERT_FALSE(statusMenu.isEmpty()) << "clicking the tray icon opened no menu";
    const QString history = openHistory(statusMenu);
    ASSERT_FALSE(history.isEmpty()) << "History did not open";

    // Hovering the second row shows its delete button at the right edge; clicking it deletes the row.
    const QRect rows = windowGeometry(history);
    moveMouse(historyRow(history, 1, 3, 40));
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", screenshotPath("status-menu.png")}), 0);
    // Measured from the right edge: in a menu 300 wide the click lands 279 from the left, on the
    // button and not on the row's text, which would paste the entry.
    click(historyRow(history, 1, 3, rows.width() - 10 - 11));
    ASSERT_TRUE(e2e::waitUntil([this] { return storedQueue().size() == 2; }, 5s)) << storedQueue().join('|').toStdString();
    EXPECT_EQ(storedQueue(), (QStringList{"alpha text", "gamma text"}));

    // Time for a late close to happen; checked at once, the menu could still be visible and the
    // test would pass wrongly.
    QThread::msleep(300);
    EXPECT_TRUE(visibleWindows(app.pid()).contains(history)) << "the menu stays open after a delete";
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", screenshotPath("status-menu-after-delete.png")}), 0);
}

TEST_F(StatusMenuTest, AHistoryRowIsPastedIntoTheFrontApplication)
{
    e2e::FixtureEditor editor(QStringLiteral("Paste Target"));
    ASSERT_NE(editor.window, 0u);
    // The editor has to be the active window before the menu opens, as the paste goes to the
    // application in front.
    ASSERT_TRUE(editor.activate());

    const QString statusMenu = openStatusMenu();
    ASSERT_FALSE(statusMenu.isEmpty());
    const QString history = openHistory(statusMenu);
    ASSERT_FALSE(history.isEmpty());
    // 60 from the left is on the row's text, well away from the delete button.
    click(historyRow(history, 1, 3, 60));

    EXPECT_TRUE(editor.waitForLine("text=beta text")) << editor.lines.join('\n').toStdString();
    EXPECT_TRUE(e2e::waitUntil([&] { return !visibleWindows(app.pid()).contains(statusMenu); }, 3s))
        << "the menu closes when a row is clicked";
    EXPECT_EQ(storedQueue(), (QStringList{"alpha text", "beta text", "gamma text"}))
        << "without \"Delete items after paste\" the entry stays";
}

TEST_F(StatusMenuTest, AHistoryRowIsPastedIntoAGtkEditor)
{
    e2e::GtkEditor gtk("");
    ASSERT_NE(gtk.window, 0u);
    ASSERT_TRUE(e2e::activateWindow(gtk.window));

    const QString statusMenu = openStatusMenu();
    ASSERT_FALSE(statusMenu.isEmpty());
    const QString history = openHistory(statusMenu);
    ASSERT_FALSE(history.isEmpty());
    click(historyRow(history, 2, 3, 60));

    EXPECT_TRUE(gtk.waitForSavedText("gamma text")) << gtk.savedText().toStdString();
    EXPECT_FALSE(app.standardError().contains("Cannot set X11 selection owner"));
}

TEST_F(StatusMenuTest, ASnippetAddedInTheEditorIsStored)
{
    const QString statusMenu = openStatusMenu();
    ASSERT_FALSE(statusMenu.isEmpty());
    // From the bottom: Quit, Settings..., Check for Updates..., Add Snippet...
    for (int i = 0; i < 4; ++i)
        key("Up");
    key("Return");

    QString editor;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(editor = e2e::shownWindow("^Add Snippet$")).isEmpty(); }, 5s))
        << "the snippet editor did not open";
    ASSERT_TRUE(e2e::activateWindow(editor.toUInt()));
    // The spaces around the trigger are deliberate: the stored trigger is expected without them.
    xdotool({"type", "--delay", "20", "  sig  "});
    key("Tab");
    xdotool({"type", "--delay", "20", "Best regards"});
    // In the text field a plain Return is a line break, which is why saving takes Ctrl+Return
    // below.
    key("Return");
    xdotool({"type", "--delay", "20", "Me"});
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", screenshotPath("snippet-editor.png")}), 0);
    key("ctrl+Return");

    ASSERT_TRUE(e2e::waitUntil([this] { return settings().contains("savedPermanentSnippets"); }, 5s));
    const QJsonArray snippets = settings().value("savedPermanentSnippets").toArray();
    ASSERT_EQ(snippets.size(), 1);
    // Compares the whole object, so an additional key in the stored snippet fails the test too.
    EXPECT_EQ(snippets[0].toObject(), (QJsonObject{{"trigger", "sig"}, {"text", "Best regards\nMe"}}));
    EXPECT_TRUE(e2e::waitUntil([] { return e2e::shownWindow("^Add Snippet$").isEmpty(); }, 3s))
        << "the editor closes after saving";
}

TEST_F(StatusMenuTest, QuitFromTheMenuEndsTheProgramThroughItsShutDown)
{
    // With the snippet editor open, Quit closes it on the way out.
    ASSERT_FALSE(openStatusMenu().isEmpty());
    for (int i = 0; i < 4; ++i)
        key("Up");
    key("Return");
    ASSERT_TRUE(e2e::waitUntil([] { return !e2e::shownWindow("^Add Snippet$").isEmpty(); }, 5s));

    ASSERT_FALSE(openStatusMenu().isEmpty());
    // Quit is the last item, so a single Up from the freshly opened menu reaches it.
    key("Up");
    key("Return");
    EXPECT_EQ(app.waitForExit(), 0) << app.lines().join('\n').toStdString();
    EXPECT_TRUE(app.lines().contains("[ShortcutManager] shutdown() — unregistering all hotkeys"))
        << "the shut-down sequence ran";
}

} // namespace
