/*
 * Locates browser executables, opens web addresses and tells an application's kind from its
 * desktop entries. Both ways of opening pass the address through the same scheme check first. The
 * entries are read in the background from construction on, and kinds are unknown until that is
 * done.
 */
#include "platform/x11/X11Workspace.h"

#include "platform/runtime/Log.h"

#include <QDesktopServices>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace platform::x11 {

namespace {

// The executables that install an application known by its identifier, in order of preference.
const QHash<QString, QStringList>& executablesByIdentifier()
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("com.google.Chrome"), {QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome")}},
        {QStringLiteral("org.chromium.Chromium"), {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}},
        {QStringLiteral("org.mozilla.firefox"), {QStringLiteral("firefox"), QStringLiteral("firefox-esr")}},
    };
    return table;
}

bool refuse(const QUrl& url)
{
    if (Workspace::isOpenable(url))
        return false;
    // User info, query and fragment can carry credentials, so they are left out of the log.
    Log::line(QStringLiteral("[Workspace] refused to open an address that is not http or https: ")
              + url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    return true;
}

} // namespace

X11Workspace::X11Workspace()
    : entries_(QtConcurrent::run([folders = DesktopEntries::dataFolders()] { return DesktopEntries::read(folders); }))
{
}

ApplicationKind X11Workspace::declaredKind(const QString& wmClass)
{
    // Some hundred small files: never read on the GUI thread, never waited for.
    if (!entries_.isFinished())
        return ApplicationKind::unknown;
    return entries_.result().kindOf(wmClass);
}

std::optional<QString> X11Workspace::applicationLocation(const QString& bundleIdentifier)
{
    // An identifier missing from the table gives an empty list, so the result is nothing.
    for (const QString& name : executablesByIdentifier().value(bundleIdentifier)) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

bool X11Workspace::open(const QUrl& url)
{
    if (refuse(url))
        return false;
    return QDesktopServices::openUrl(url);
}

bool X11Workspace::open(const QUrl& url, const QString& applicationLocation)
{
    if (refuse(url))
        return false;
    // The address is passed as one argument without a shell, so characters such as & keep their
    // meaning. True means the process started, not that the page opened.
    return QProcess::startDetached(applicationLocation, {url.toString(QUrl::FullyEncoded)});
}

} // namespace platform::x11
