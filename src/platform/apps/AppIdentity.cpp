/*
 * Maps the window class of an application to a reverse-domain identifier through a fixed table.
 * The name is lower-cased before the lookup, so the table's keys must be lower case to be found:
 * "Firefox-ESR" becomes "firefox-esr" and gives "org.mozilla.firefox".
 */
#include "platform/apps/AppIdentity.h"

#include <QHash>

namespace platform {

QString AppIdentity::bundleIdentifier(const QString& wmClass)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-beta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.Chrome.canary")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("vendrigal"), QStringLiteral("com.vendrigal.Vendrigal")},
    };
    const QString key = wmClass.toLower();
    // The second argument is the fallback, so "XTerm" gives "xterm".
    return table.value(key, key);
}

} // namespace platform
