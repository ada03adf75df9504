// The real program against a terminal emulator while a program runs in it: the copy and the paste reach
// the terminal as its own clipboard keys, and the program running there is never interrupted.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/ProgramTest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A terminal emulator running a small program: it prints a word, then appends every line it reads to a
// file. An interrupt (Ctrl+C) would end it, and the terminal with it. Sakura is a VTE terminal the
// program knows by its window class; termit, another VTE terminal, is one no list names.
class Terminal {
public:
    static constexpr char word[] = "terminalword";

    explicit Terminal(const QString& program)
    {
        QFile script(folder_.filePath(QStringLiteral("program.sh")));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "echo started > '%1'\n"
                                    "echo %2\n"
                                    "while IFS= read -r line; do printf '%s\\n' \"$line\" >> '%1'; done\n")
                         .arg(receivedPath(), QString::fromLatin1(word))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its settings file in a folder of its own; no accessibility bus to wait for.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments(program, script.fileName()));
        e2e::waitUntil(
            [&] {
                window = e2e::visibleWindows(process.processId()).value(0);
                return !window.isEmpty() && received().contains(QStringLiteral("started"));
            },
            20s);
    }
    ~Terminal()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }

    // The lines the program read, after its "started".
    QStringList received() const
    {
        QFile file(receivedPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool waitForReceived(const QStringList& lines) const
    {
        return e2e::waitUntil([&] { return received() == lines; }, 5s);
    }
    // The program still reads: a typed line reaches it (once the simulated keys are up, so that no Ctrl is
    // still held down).
    bool stillRuns(const QStringList& before)
    {
        if (!e2e::waitForKeysUp())
            return false;
        e2e::xdotool({"type", "--delay", "5", "still running\n"});
        return waitForReceived(before + QStringList{QStringLiteral("still running")});
    }
    bool isRunning() const { return process.state() == QProcess::Running; }

    // A point on the terminal's first row, over the word the program printed.
    QPoint overTheWord() const { return e2e::clientOrigin(window) + QPoint(30, 10); }

    QProcess process;
    QString window;

private:
    QString receivedPath() const { return folder_.filePath(QStringLiteral("received.txt")); }
    QStringList arguments(const QString& program, const QString& script) const
    {
        if (program != QLatin1String("termit"))
            return {QStringLiteral("-e"), script};
        // No menu bar or tab above the program's first row.
        QFile settings(folder_.filePath(QStringLiteral("rc.lua")));
        settings.open(QIODevice::WriteOnly);
        settings.write("setOptions({hideMenubar = true, hideSingleTab = true, showScrollbar = false})\n");
        settings.close();
        return {QStringLiteral("--init=") + settings.fileName(), QStringLiteral("--execute=") + script};
    }

    QTemporaryDir folder_;
};

class TerminalE2ETest : public e2e::ProgramTest {
protected:
    void start(const QStringList& queue, const QString& terminalProgram = QStringLiteral("sakura"))
    {
        app = std::make_unique<e2e::VendrigalProcess>();
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"savedSnippets", QJsonArray::fromStringList(queue)}}).toJson());
        file.close();
        app->start();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"))
            << app->lines().join('\n').toStdString();

        terminal = std::make_unique<Terminal>(terminalProgram);
        ASSERT_FALSE(terminal->window.isEmpty()) << "the terminal showed no window";
        ASSERT_EQ(terminal->received(), QStringList{"started"});
        e2e::xdotool({"windowactivate", terminal->window});
        ASSERT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == terminal->window; }, 10s));
    }
    QString settingsPath() const { return app->configDir() + "/com.vendrigal.Vendrigal.json"; }
    QStringList queue() const
    {
        QFile file(settingsPath());
        file.open(QIODevice::ReadOnly);
        QStringList items;
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value("savedSnippets").toArray())
            items.append(value.toString());
        return items;
    }
    QString lines() const { return app->lines().join('\n'); }

    std::unique_ptr<Terminal> terminal;
};

} // namespace

TEST_F(TerminalE2ETest, CopyTakesTheTerminalsSelectionAndTheProgramRunsOn)
{
    for (const char* program : {"sakura", "termit"}) {
        SCOPED_TRACE(program);
        ASSERT_NO_FATAL_FAILURE(start({"older"}, QString::fromLatin1(program)));
        e2e::ClipboardOwner earlier("earlier text");
        // A double click selects the word the program printed.
        e2e::moveMouse(terminal->overTheWord());
        e2e::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE(e2e::waitUntil([] { return e2e::output("xclip", {"-o", "-selection", "primary"}) == Terminal::word; }, 5s))
            << "the double click selected no word";

        e2e::key("alt+c");

        EXPECT_TRUE(e2e::waitUntil([&] { return queue() == QStringList{Terminal::word, "older"}; }, 5s))
            << queue().join('|').toStdString() << "\n" << lines().toStdString();
        EXPECT_TRUE(e2e::waitUntil([] { return e2e::clipboardText() == "earlier text"; }, 3s));
        EXPECT_TRUE(terminal->isRunning());
        EXPECT_TRUE(terminal->stillRuns({"started"})) << terminal->received().join('|').toStdString();
        terminal.reset();
        EXPECT_EQ(app->terminate(), 0);
    }
}

TEST_F(TerminalE2ETest, PasteTypesTheEntryIntoTheRunningProgram)
{
    // The line break sends the pasted line to the program.
    start({"pasted into the terminal\n"});
    e2e::moveMouse(terminal->overTheWord());
    e2e::key("alt+v");
    QString panel;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(panel = e2e::shownWindow("^Vendrigal Paste Panel$")).isEmpty(); }, 5s))
        << lines().toStdString();
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 3s));

    e2e::key("Return");

    EXPECT_TRUE(terminal->waitForReceived({"started", "pasted into the terminal"}))
        << terminal->received().join('|').toStdString() << "\n" << lines().toStdString();
    EXPECT_TRUE(terminal->isRunning());
    EXPECT_TRUE(terminal->stillRuns({"started", "pasted into the terminal"}));
}
