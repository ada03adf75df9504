#pragma once

#include "X11Display.h"
#include "support/Desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace e2e {

// Geany, Debian's with its terminal tab: a VTE terminal in the message window, run by Geany's own process,
// which thereby holds a pseudo-terminal's master side. Its settings live in a folder of its own, and it
// edits a file there.
class Geany {
public:
    // Without `accessible`, Geany does not join the accessibility bus.
    explicit Geany(bool accessible)
    {
        QDir(folder_.path()).mkpath(QStringLiteral("config"));
        QFile settings(folder_.filePath(QStringLiteral("config/geany.conf")));
        settings.open(QIODevice::WriteOnly);
        // The message window shown with its terminal tab; a saved file ends where its text ends.
        settings.write("[geany]\nmsgwindow_visible=true\npref_main_load_session=false\npref_main_confirm_exit=false\n"
                       "load_plugins=false\npref_editor_new_line=false\n[VTE]\nload_vte=true\nshell=/bin/sh\n");
        settings.close();
        QFile(documentPath()).open(QIODevice::WriteOnly);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!accessible)
            environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("geany"),
                      {QStringLiteral("-c"), folder_.filePath(QStringLiteral("config")), QStringLiteral("-i"), documentPath()});
        waitUntil(
            [&] {
                window = visibleWindows(process.processId()).value(0);
                return !window.isEmpty();
            },
            std::chrono::seconds(20));
    }
    ~Geany()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }

    // Saves the document (Ctrl+S, again at every look) until the file holds the text.
    bool waitForDocument(const QString& text)
    {
        return waitForKeysUp() && waitUntil([&] {
            key("ctrl+s");
            return read(documentPath()) == text;
        }, std::chrono::seconds(5));
    }
    QString document() const { return read(documentPath()); }
    // Where a command run in the shell writes a file of that name.
    QString shellFile(const QString& name) const { return folder_.filePath(name); }
    // Whether that file came to hold the text.
    bool waitForShellFile(const QString& name, const QString& text) const
    {
        return waitUntil([&] { return read(shellFile(name)) == text; }, std::chrono::seconds(5));
    }
    // Switches the keyboard focus to the terminal tab (F4), and waits until the shell there reads what is
    // typed.
    bool focusTerminal()
    {
        key("F4");
        if (!waitForKeysUp())
            return false;
        xdotool({"type", "--delay", "5", "echo ready > " + shellFile("ready.txt") + "\n"});
        return waitForShellFile(QStringLiteral("ready.txt"), QStringLiteral("ready\n"));
    }

    QProcess process;
    QString window;

private:
    QString documentPath() const { return folder_.filePath(QStringLiteral("document.txt")); }
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir folder_;
};

} // namespace e2e
