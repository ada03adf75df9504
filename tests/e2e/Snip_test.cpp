// Snips with the real program on the session's display: a stand-in capture tool (named by
// VENDRIGAL_CAPTURE_TOOL) takes a screenshot of a window that shows text, and the real recogniser reads it.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/ProgramTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <csignal>

using namespace std::chrono_literals;
using e2e::xdotool;

namespace {

bool hudVisible()
{
    return !xdotool({"search", "--onlyvisible", "--name", "^Vendrigal HUD$"}).isEmpty();
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0;
}

class SnipE2ETest : public e2e::ProgramTest {
protected:
    // Starts the program with a capture tool made of the shell lines given ("$1" is the output path).
    void startProgram(const QString& toolBody)
    {
        const QString tool = folder.filePath("capture-tool.sh");
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + toolBody.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        app = std::make_unique<e2e::VendrigalProcess>();
        app->environment().insert("VENDRIGAL_CAPTURE_TOOL", tool);
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"));
    }

    // A window showing the text, without a text cursor: a second editor, off to the side, has the focus.
    void showText(const QString& text)
    {
        shown = std::make_unique<e2e::FixtureEditor>(QStringLiteral("Snipped Text"));
        ASSERT_GT(shown->pid, 0);
        ASSERT_TRUE(shown->activate());
        xdotool({"type", "--delay", "5", text});
        ASSERT_TRUE(shown->waitForLine("text=" + QString::fromUtf8(text.toUtf8().toPercentEncoding(" "))));
        focused = std::make_unique<e2e::FixtureEditor>(QStringLiteral("Focused Editor"));
        xdotool({"windowmove", "--sync", QString::number(focused->window), "700", "400"});
        ASSERT_TRUE(focused->activate());
    }
    // A tool that writes a screenshot of the text window.
    QString screenshotTool() const
    {
        return QStringLiteral("exec maim --hidecursor --window=%1 \"$1\"").arg(shown->window);
    }

    QJsonObject settings(const QString& suite = "com.vendrigal.Vendrigal") const
    {
        QFile file(app->configDir() + "/" + suite + ".json");
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    QString newestQueueEntry() const { return settings().value("savedSnippets").toArray().first().toString(); }
    QJsonArray smartSources() const
    {
        return settings("com.vendrigal.Vendrigal.SmartSources").value("vendrigal_smart_sources").toArray();
    }
    // Starts a snip with Alt+S whose tool stays open until it is ended; the tool's process id once it runs.
    pid_t startSnipWithAToolThatHangs()
    {
        const QString pidFile = folder.filePath("tool.pid");
        showText("never read");
        if (HasFatalFailure())
            return 0;
        startProgram(QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile));
        if (HasFatalFailure())
            return 0;
        xdotool({"key", "alt+s"});
        e2e::waitUntil([&] { return QFileInfo(pidFile).size() > 0; }, 10s);
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    QTemporaryDir folder;
    std::unique_ptr<e2e::FixtureEditor> shown;
    std::unique_ptr<e2e::FixtureEditor> focused;
};

TEST_F(SnipE2ETest, SnipToQueuePutsTheRecognisedTextFirstInTheQueue)
{
    ASSERT_NO_FATAL_FAILURE(showText("Quarterly report ready"));
    ASSERT_NO_FATAL_FAILURE(startProgram(screenshotTool()));

    xdotool({"key", "alt+s"});

    EXPECT_TRUE(app->waitForLine("[ActionHandler] Handled shortcut action: Snip to Queue"));
    EXPECT_TRUE(e2e::waitUntil([&] { return newestQueueEntry() == "Quarterly report ready"; }, 20s))
        << newestQueueEntry().toStdString() << app->standardError().toStdString();
    EXPECT_TRUE(e2e::waitUntil(hudVisible, 3s));
}

TEST_F(SnipE2ETest, SmartCaptureFromScreenOfALoneAddressMakesAURLSource)
{
    ASSERT_NO_FATAL_FAILURE(showText("https://example.com/snipped"));
    ASSERT_NO_FATAL_FAILURE(startProgram(screenshotTool()));

    xdotool({"key", "alt+shift+s"});

    ASSERT_TRUE(e2e::waitUntil([&] { return !smartSources().isEmpty(); }, 20s)) << app->lines().join('\n').toStdString();
    const QJsonObject source = smartSources().first().toObject();
    EXPECT_EQ(source.value("type").toString(), "url");
    EXPECT_EQ(source.value("sourceURL").toString(), "https://example.com/snipped");
    EXPECT_EQ(source.value("title").toString(), "example.com");
    EXPECT_TRUE(app->waitForLine(
        "[SnipSmartCapture] Captured URL, saving placeholder and fetching content in background..."));
    EXPECT_TRUE(e2e::waitUntil(hudVisible, 3s));
}

TEST_F(SnipE2ETest, EscapeDuringASnipCancelsItAndEndsTheTool)
{
    const pid_t tool = startSnipWithAToolThatHangs();
    ASSERT_GT(tool, 0);
    xdotool({"key", "Escape"});

    EXPECT_TRUE(app->waitForLineStartingWith("[SnipManager] Invalidating session "));
    EXPECT_TRUE(e2e::waitUntil([tool] { return processGone(tool); }, 5s)) << "the tool is ended";
    EXPECT_TRUE(settings().value("savedSnippets").toArray().isEmpty());

    // The next Escape is the editor's again, and it is the first one the editor sees.
    xdotool({"key", "Escape"});
    const auto isEscape = [](const QString& line) { return line.startsWith("key-press keysym=0xff1b"); };
    ASSERT_TRUE(focused->waitForLine(isEscape));
    EXPECT_EQ(std::count_if(focused->lines.begin(), focused->lines.end(), isEscape), 1);
}

TEST_F(SnipE2ETest, QuittingDuringASnipLeavesNoToolRunning)
{
    const pid_t tool = startSnipWithAToolThatHangs();
    ASSERT_GT(tool, 0);
    EXPECT_EQ(app->terminate(), 0);
    app.reset();
    EXPECT_TRUE(e2e::waitUntil([tool] { return processGone(tool); }, 5s));
}

} // namespace
