#pragma once

#include "platform/apps/ApplicationKind.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

// What the desktop's application entries (the freedesktop.org .desktop files) declare the installed
// applications to be, found by the window class their windows carry: the entry's StartupWMClass, else
// its name (org.xfce.mousepad.desktop also answers to "mousepad"), else its command. An entry whose
// categories include TerminalEmulator declares a terminal emulator; one with other categories another
// kind of application; one without categories nothing.
class DesktopEntries {
public:
    // The folders whose "applications" subfolders hold the entries, the ones that take precedence first:
    // $XDG_DATA_HOME (~/.local/share), then $XDG_DATA_DIRS (/usr/local/share:/usr/share).
    static QStringList dataFolders();
    // Reads the entries below the folders (files that cannot be read are passed over). An entry shadows
    // the one with the same name in a later folder.
    static DesktopEntries read(const QStringList& dataFolders);

    ApplicationKind kindOf(const QString& wmClass) const;

private:
    // How surely a name found an entry: the window class it declares, its own name, its command.
    enum class Match { command, entryName, windowClass };
    struct Declared {
        Match match = Match::command;
        ApplicationKind kind = ApplicationKind::unknown;
    };
    void add(const QString& name, Match match, ApplicationKind kind);

    // By lower-case name.
    QHash<QString, Declared> byName_;
};

} // namespace platform
