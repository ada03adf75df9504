#pragma once

#include "X11Display.h"
#include "support/Desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace e2e {

// Geany, Debian's with its terminal tab: a VTE terminal in the message window, run by Geany's own process,
// which thereby holds a pseudo-terminal's master side. It edits an empty file; its settings live in a
// folder of its own.
class Geany {
public:
    // Without `accessible`, Geany does not join the accessibility bus.
    explicit Geany(bool accessible)
        : editor(QByteArray(), QStringLiteral("geany"), {QStringLiteral("-c"), settingsFolder(), QStringLiteral("-i")},
                 environment(accessible))
    {
    }

    // Its window, as xdotool names it; empty when it showed none.
    QString window() const { return editor.window ? QString::number(editor.window) : QString(); }
    // Where a command run in the shell writes a file of that name.
    QString shellFile(const QString& name) const { return folder_.filePath(name); }
    // Whether that file came to hold the text.
    bool waitForShellFile(const QString& name, const QString& text) const
    {
        return waitUntil(
            [&] {
                QFile file(shellFile(name));
                return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == text;
            },
            std::chrono::seconds(5));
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

private:
    // The message window shown with its terminal tab, whose shell is sh; a saved file ends where its
    // text ends.
    QString settingsFolder()
    {
        const QString folder = folder_.filePath(QStringLiteral("settings"));
        QDir().mkpath(folder);
        QFile settings(folder + QStringLiteral("/geany.conf"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[geany]\nmsgwindow_visible=true\npref_main_load_session=false\npref_main_confirm_exit=false\n"
                           "load_plugins=false\npref_editor_new_line=false\n[VTE]\nload_vte=true\nshell=/bin/sh\n");
        return folder;
    }
    static QProcessEnvironment environment(bool accessible)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!accessible)
            environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        return environment;
    }

    QTemporaryDir folder_;

public:
    GtkEditor editor;
};

} // namespace e2e
