/*
 * Chooses the extension's store address, from a user default or the built-in one, and opens it.
 */
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"

#include "platform/runtime/Log.h"
#include "platform/Workspace.h"
#include "platform/storage/UserDefaults.h"

QUrl GoogleSheetsBridgeInstaller::readStoreURL()
{
    const auto configured = platform::UserDefaults::standard().string(QString::fromLatin1(storeURLKey));
    if (configured) {
        // Strict mode turns a malformed address into an invalid URL, where Qt's default would try
        // to repair it.
        const QUrl url(configured->trimmed(), QUrl::StrictMode);
        if (platform::Workspace::isOpenable(url))
            return url;
        platform::Log::line(QStringLiteral("GoogleSheetsBridgeInstaller ignored %1: not an http or https address")
                                .arg(QString::fromLatin1(storeURLKey)));
    }
    return QUrl(QString::fromLatin1(builtInStoreURL));
}

const QUrl& GoogleSheetsBridgeInstaller::chromeWebStoreURL()
{
    // Initialized once per process, so a rejected setting is logged here once and later changes
    // need a restart.
    static const QUrl url = readStoreURL();
    return url;
}

void GoogleSheetsBridgeInstaller::openInstallPage()
{
    platform::Workspace& workspace = platform::workspace();
    if (const auto chrome = workspace.applicationLocation(QStringLiteral("com.google.Chrome")))
        workspace.open(chromeWebStoreURL(), *chrome);
    else
        workspace.open(chromeWebStoreURL());
}
