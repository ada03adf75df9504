// The real program against a terminal emulator while a program runs in it: the copy and the paste reach
// the terminal as its own clipboard keys, and the program running there is never interrupted. An editor
// that runs a terminal in its own process gets the editor's keys, and its terminal's keys only while its
// terminal has the focus.
#include "Geany.h"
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
    // The program, with the queue; `entriesHidden` hides the desktop's application entries from it.
    void startProgram(const QStringList& queue, bool entriesHidden = false)
    {
        app = std::make_unique<e2e::VendrigalProcess>();
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"savedSnippets", QJsonArray::fromStringList(queue)}}).toJson());
        file.close();
        if (entriesHidden) {
            app->environment().insert("XDG_DATA_HOME", noEntries_.path());
            app->environment().insert("XDG_DATA_DIRS", noEntries_.path());
        }
        app->start();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"))
            << app->lines().join('\n').toStdString();
    }
    void start(const QStringList& queue, const QString& terminalProgram = QStringLiteral("sakura"), bool entriesHidden = false)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(queue, entriesHidden));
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
    // Opens the paste panel over the front application and pastes its first row.
    void pasteFirstRow()
    {
        e2e::key("alt+v");
        QString panel;
        ASSERT_TRUE(e2e::waitUntil([&] { return !(panel = e2e::shownWindow("^Vendrigal Paste Panel$")).isEmpty(); }, 5s))
            << lines().toStdString();
        ASSERT_TRUE(e2e::waitUntil([&] { return e2e::xdotool({"getwindowfocus"}) == panel; }, 3s));
        e2e::key("Return");
    }

    std::unique_ptr<Terminal> terminal;

private:
    QTemporaryDir noEntries_;
};

} // namespace

TEST_F(TerminalE2ETest, CopyTakesTheTerminalsSelectionAndTheProgramRunsOn)
{
    // Termit's application entry declares it a terminal emulator; without the entries, only the
    // pseudo-terminal its process holds tells.
    const struct {
        const char* program;
        bool entriesHidden;
    } terminals[] = {{"sakura", false}, {"termit", false}, {"termit", true}};
    for (const auto& [program, entriesHidden] : terminals) {
        SCOPED_TRACE(std::string(program) + (entriesHidden ? " without application entries" : ""));
        ASSERT_NO_FATAL_FAILURE(start({"older"}, QString::fromLatin1(program), entriesHidden));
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
    ASSERT_NO_FATAL_FAILURE(pasteFirstRow());

    EXPECT_TRUE(terminal->waitForReceived({"started", "pasted into the terminal"}))
        << terminal->received().join('|').toStdString() << "\n" << lines().toStdString();
    EXPECT_TRUE(terminal->isRunning());
    EXPECT_TRUE(terminal->stillRuns({"started", "pasted into the terminal"}));
}

// An editor whose own process runs a terminal is an editor while its document has the focus: the paste
// and the cut reach the document with Ctrl+V and Ctrl+X, whether or not Geany tells the accessibility bus
// what has its focus. Its terminal tab, once it has the focus, is a terminal.
TEST_F(TerminalE2ETest, AnEditorWithATerminalTabIsAnEditorUntilTheTabHasTheFocus)
{
    for (const bool accessible : {true, false}) {
        SCOPED_TRACE(accessible ? "Geany on the accessibility bus" : "Geany off the accessibility bus");
        ASSERT_NO_FATAL_FAILURE(startProgram({"pasted into the document"}));
        ASSERT_TRUE(app->waitForLine("[AccessibleFocus] Following the keyboard focus on the accessibility bus"))
            << lines().toStdString();
        e2e::Geany geany(accessible);
        ASSERT_FALSE(geany.window().isEmpty()) << "Geany showed no window";
        e2e::xdotool({"windowactivate", geany.window()});
        ASSERT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == geany.window(); }, 10s));
        e2e::moveMouse(e2e::clientOrigin(geany.window()) + QPoint(200, 150));

        ASSERT_NO_FATAL_FAILURE(pasteFirstRow());
        EXPECT_TRUE(geany.editor.waitForSavedText("pasted into the document")) << geany.editor.savedText().toStdString() << "\n"
                                                                      << lines().toStdString();

        // A text the queue does not hold yet, cut whole.
        e2e::xdotool({"type", "--delay", "5", " and typed"});
        ASSERT_TRUE(geany.editor.waitForSavedText("pasted into the document and typed")) << geany.editor.savedText().toStdString();
        e2e::key("ctrl+a");
        e2e::key("alt+x");
        EXPECT_TRUE(e2e::waitUntil([&] { return queue().value(0) == "pasted into the document and typed"; }, 5s))
            << queue().join('|').toStdString() << "\n" << lines().toStdString();
        EXPECT_TRUE(geany.editor.waitForSavedText("")) << geany.editor.savedText().toStdString();
        app->terminate();
    }
}

TEST_F(TerminalE2ETest, APasteIntoAnEditorsTerminalTabReachesItsShell)
{
    auto geany = std::make_unique<e2e::Geany>(true);
    ASSERT_NO_FATAL_FAILURE(startProgram({"echo pasted into the shell > " + geany->shellFile("pasted.txt") + "\n"}));
    ASSERT_TRUE(app->waitForLine("[AccessibleFocus] Following the keyboard focus on the accessibility bus"))
        << lines().toStdString();
    ASSERT_FALSE(geany->window().isEmpty()) << "Geany showed no window";
    e2e::xdotool({"windowactivate", geany->window()});
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::activeWindow() == geany->window(); }, 10s));
    ASSERT_TRUE(geany->focusTerminal()) << "the terminal tab took no keys";
    e2e::moveMouse(e2e::clientOrigin(geany->window()) + QPoint(200, 150));

    ASSERT_NO_FATAL_FAILURE(pasteFirstRow());

    EXPECT_TRUE(geany->waitForShellFile("pasted.txt", "pasted into the shell\n")) << lines().toStdString();
    // The document was not touched: Geany marks a changed one in its title.
    const QString title = e2e::xdotool({"getwindowname", geany->window()});
    EXPECT_TRUE(title.startsWith("document.txt")) << title.toStdString();
}
