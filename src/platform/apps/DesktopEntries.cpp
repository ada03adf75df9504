/*
 * Builds an index from lower-case names to the kind of application that the desktop entry files
 * declare. read() walks the data folders in order of precedence, parses each entry that is not
 * shadowed, and offers its window class, its name and its commands to add(). There the surer match
 * decides when several entries claim one name. After that kindOf() is a plain lookup that touches
 * no files.
 */
#include "platform/apps/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace platform {

namespace {

// The keys of an entry's [Desktop Entry] group that tell what it is.
struct Entry {
    QString type;
    bool hidden = false;
    QStringList categories;
    QString startupWmClass;
    QStringList commands;
};

Entry parse(const QByteArray& text)
{
    Entry entry;
    bool inMainGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as those for an entry's actions, have Exec keys of their own,
            // which must not count as the application's.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Drops blank lines and lines without a key; a comment that holds '=' gets through, but
        // its key matches none of the names below.
        if (!inMainGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        if (key == "Type")
            entry.type = value;
        else if (key == "Hidden")
            entry.hidden = value == QLatin1String("true");
        else if (key == "Categories")
            entry.categories = value.split(';', Qt::SkipEmptyParts);
        else if (key == "StartupWMClass")
            entry.startupWmClass = value;
        else if (key == "Exec" || key == "TryExec")
            entry.commands.append(value);
    }
    return entry;
}

// The program a command line starts, without its folder: "geany %F" and "env A=b /usr/bin/geany" give
// "geany".
QString programOf(const QString& command)
{
    QStringList words = command.split(' ', Qt::SkipEmptyParts);
    for (QString& word : words)
        word.remove('"');
    // Skips env and the assignments after it. A command that holds nothing else leaves no words,
    // value(0) is then empty, and add() ignores the empty name.
    if (words.value(0) == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.first().contains('='))
            words.removeFirst();
    }
    return QFileInfo(words.value(0)).fileName();
}

ApplicationKind declaredBy(const Entry& entry)
{
    if (entry.categories.isEmpty())
        return ApplicationKind::unknown;
    return entry.categories.contains(QLatin1String("TerminalEmulator")) ? ApplicationKind::terminalEmulator
                                                                        : ApplicationKind::other;
}

} // namespace

QStringList DesktopEntries::dataFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    // The user's own folder comes first, so its entries shadow the system's in read().
    return QStringList{home} + system.split(':', Qt::SkipEmptyParts);
}

DesktopEntries DesktopEntries::read(const QStringList& dataFolders)
{
    DesktopEntries entries;
    QSet<QString> seen;
    for (const QString& folder : dataFolders) {
        const QString applications = QDir(folder).filePath(QStringLiteral("applications"));
        QDirIterator files(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The entry's name: its path below the folder, with '/' as '-' (kde/konsole.desktop is kde-konsole).
            const QString name = QDir(applications).relativeFilePath(path).chopped(8).replace('/', '-');
            if (seen.contains(name))
                continue;
            // Marked before the file is opened or judged, so a hidden entry in the user's folder
            // also hides the system's entry of the same name.
            seen.insert(name);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Reads at most 256 KiB, which bounds the work for an oversized file.
            const Entry entry = parse(file.read(256 * 1024));
            if (entry.hidden || entry.type != QLatin1String("Application"))
                continue;
            const ApplicationKind kind = declaredBy(entry);
            entries.add(entry.startupWmClass, Match::windowClass, kind);
            entries.add(name, Match::entryName, kind);
            // The part after the last dot: "org.xfce.mousepad" also gives "mousepad". A name
            // without dots gives itself, and adding it again changes nothing.
            entries.add(name.section('.', -1), Match::entryName, kind);
            for (const QString& command : entry.commands)
                entries.add(programOf(command), Match::command, kind);
        }
    }
    return entries;
}

void DesktopEntries::add(const QString& name, Match match, ApplicationKind kind)
{
    // An entry without categories is left out altogether, so it cannot keep a less sure entry that
    // does declare a kind from answering.
    if (name.isEmpty() || kind == ApplicationKind::unknown)
        return;
    const QString key = name.toLower();
    // The comparison relies on the order of Match, command < entryName < windowClass: a name first
    // found as a command is replaced when an entry declares it as its window class, but not the
    // other way round.
    const auto it = byName_.constFind(key);
    // A surer match wins; between two as sure, a terminal emulator's own entry wins over the entries of
    // its settings dialog and the like.
    if (it == byName_.constEnd() || match > it->match
        || (match == it->match && kind == ApplicationKind::terminalEmulator))
        byName_.insert(key, {match, kind});
}

ApplicationKind DesktopEntries::kindOf(const QString& wmClass) const
{
    // A name that is not in the index yields a default Declared, whose kind is unknown.
    return byName_.value(wmClass.toLower()).kind;
}

} // namespace platform
