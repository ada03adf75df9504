/*
 * Desktop entry files are written into temporary data folders, read in order of precedence, and
 * asked what kind of application stands behind a window class. The class is compared, without
 * regard to case, with names taken from the entry's file name, its program and its declared window
 * class. The categories then decide: a terminal emulator, something else, or unknown when no
 * usable entry or no category is found.
 */
#include "platform/apps/DesktopEntries.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::ApplicationKind;
using platform::DesktopEntries;

void write(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString applications = folder + "/applications";
    // The name may hold a subfolder, as `kde/konsole.desktop` does, so the file's own parent is
    // created.
    QDir().mkpath(QFileInfo(applications + "/" + name).path());
    QFile file(applications + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray entry(const QByteArray& keys)
{
    return "[Desktop Entry]\nType=Application\nName=Some application\n" + keys + "\n";
}

// Entries as Debian's packages install them, found by the window class their windows carry.
TEST(DesktopEntriesTest, FindsWhatAnApplicationIsByItsWindowClass)
{
    QTemporaryDir user;
    QTemporaryDir system;
    write(system.path(), "geany.desktop", entry("Exec=geany %F\nCategories=GTK;Development;IDE;TextEditor;"));
    write(system.path(), "termit.desktop", entry("TryExec=termit\nExec=termit\nCategories=GTK;System;TerminalEmulator;"));
    write(system.path(), "org.xfce.mousepad.desktop", entry("Exec=mousepad %U\nCategories=Utility;TextEditor;GTK;"));
    // Its settings dialog's entry starts the same program.
    write(system.path(), "org.xfce.mousepad-settings.desktop", entry("Exec=mousepad --preferences\nCategories=Settings;"));
    // Written before the terminal's own entry and starting the same program: its Settings
    // categories must not decide for the class Xfce4-terminal.
    write(system.path(), "xfce4-terminal-settings.desktop",
          entry("Exec=xfce4-terminal --preferences\nCategories=Settings;DesktopSettings;"));
    write(system.path(), "xfce4-terminal.desktop", entry("Exec=xfce4-terminal\nCategories=GTK;System;TerminalEmulator;"));
    // Found by its declared window class and also as `idea.sh`, for which the quotes and the
    // folder have to come off the program.
    write(system.path(), "jetbrains-idea.desktop",
          entry("Exec=\"/opt/idea/bin/idea.sh\" %f\nStartupWMClass=jetbrains-idea-ce\nCategories=Development;IDE;"));
    // `env` and its assignment are skipped to reach the program. The subfolder becomes part of the
    // entry's id with a dash, which is why `kde-konsole` is found too.
    write(system.path(), "kde/konsole.desktop", entry("Exec=env QT_X=1 /usr/bin/konsole\nCategories=Qt;KDE;System;TerminalEmulator;"));
    // Without categories the answer is unknown, not other: the entry says nothing about what the
    // program is.
    write(system.path(), "nocategory.desktop", entry("Exec=nocategory"));
    // Only applications count, so a link is not found in spite of its category.
    write(system.path(), "link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com\nCategories=Network;\n");
    // Another group's keys are not the entry's.
    write(system.path(), "actions.desktop",
          entry("Exec=actions\nCategories=Utility;") + "[Desktop Action new]\nExec=actions-terminal\nCategories=TerminalEmulator;\n");
    // The user's own entries shadow the system's: one hidden, one declaring something else.
    write(user.path(), "hidden.desktop", entry("Exec=hidden\nHidden=true\nCategories=TerminalEmulator;"));
    // The hidden entry of the same file name comes first and removes the application; this one
    // must not bring it back.
    write(system.path(), "hidden.desktop", entry("Exec=hidden\nCategories=TerminalEmulator;"));
    write(user.path(), "mine.desktop", entry("Exec=mine\nCategories=TerminalEmulator;"));
    write(system.path(), "mine.desktop", entry("Exec=mine\nCategories=TextEditor;"));

    // Earlier folders win over later ones, and a folder that does not exist is passed over.
    const DesktopEntries entries = DesktopEntries::read({user.path(), system.path(), "/nonexistent-folder"});
    const struct {
        const char* wmClass;
        ApplicationKind kind;
    } cases[] = {
        {"Geany", ApplicationKind::other},
        {"Termit", ApplicationKind::terminalEmulator},
        {"Mousepad", ApplicationKind::other},
        {"Xfce4-terminal", ApplicationKind::terminalEmulator},
        {"jetbrains-idea-ce", ApplicationKind::other},
        {"idea.sh", ApplicationKind::other},
        {"konsole", ApplicationKind::terminalEmulator},
        {"kde-konsole", ApplicationKind::terminalEmulator},
        {"nocategory", ApplicationKind::unknown},
        {"link", ApplicationKind::unknown},
        {"actions", ApplicationKind::other},
        {"actions-terminal", ApplicationKind::unknown},
        {"hidden", ApplicationKind::unknown},
        {"mine", ApplicationKind::terminalEmulator},
        {"unknown-program", ApplicationKind::unknown},
        {"", ApplicationKind::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entries.kindOf(QString::fromLatin1(c.wmClass)), c.kind) << c.wmClass;
}

TEST(DesktopEntriesTest, TheFoldersComeFromTheEnvironment)
{
    testsupport::ScopedEnv env;
    env.set("XDG_DATA_HOME", "/home/u/data");
    env.set("XDG_DATA_DIRS", "/a:/b");
    // The user's folder comes first, as the shadowing of system entries needs it.
    EXPECT_EQ(DesktopEntries::dataFolders(), QStringList({"/home/u/data", "/a", "/b"}));
    env.unset("XDG_DATA_HOME");
    env.unset("XDG_DATA_DIRS");
    // With both variables unset, the defaults of the XDG base directory specification apply.
    EXPECT_EQ(DesktopEntries::dataFolders(), QStringList({QDir::homePath() + "/.local/share", "/usr/local/share", "/usr/share"}));
}

} // namespace
