/*
 * Keeps the last pushed sheet context and hands it out at most once per push. An update replaces
 * the context, stamps its arrival and clears the used mark; a take then checks presence, target
 * application, age and earlier use, in that order. A wrong target or a stale context empties the
 * store, so another push is needed, while a repeated take leaves it as it is. The host check reads
 * a window title only for known browsers and accepts the target when the title cannot be learned.
 */
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include "system/PermissionManager.h"
#include "common/DevConfig.h"
#include "common/LogText.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "platform/Windows.h"

#include <QCoreApplication>

using platform::Log;

GoogleSheetsContextStore::GoogleSheetsContextStore(const PermissionManager& permissions)
    : permissions_(permissions)
{
}

void GoogleSheetsContextStore::update(const GoogleSheetsContext& context)
{
    latestContext = context;
    latestReceivedAt = platform::clock().monotonic();
    // Use is recorded by arrival time in milliseconds, so a push in the same millisecond as a used
    // one would look used without this reset.
    consumedReceivedAt.reset();

    Log::line(QStringLiteral("Google Sheets context updated: cell=") + Log::escaped(context.activeCell)
              + QStringLiteral(", field=") + Log::escaped(context.fieldName.value_or(QStringLiteral("nil")))
              + QStringLiteral(", headers=")
              + QString::number(context.neighboringHeaders.size()) + QStringLiteral(", confirmed=")
              + (context.hasConfirmedTableContext ? QStringLiteral("true") : QStringLiteral("false")));
    // The header texts are logged only while the debug menu is enabled; otherwise the log gets
    // just their number.
    if (!context.neighboringHeaders.isEmpty() && DevConfig::isDebugMenuEnabled())
        Log::line(QStringLiteral("Google Sheets headers: ") + LogText::quotedList(context.neighboringHeaders));
}

std::optional<SmartFillTargetContext> GoogleSheetsContextStore::takeSmartFillTargetContext(
    const std::optional<platform::RunningApp>& targetApp, std::optional<double> maxAge)
{
    if (!latestContext || !latestReceivedAt) {
        Log::line(QStringLiteral("Google Sheets context unavailable for Smart Fill"));
        return std::nullopt;
    }
    if (!isLikelyGoogleSheetsHost(targetApp)) {
        const QString name = targetApp && !targetApp->localizedName.isEmpty() ? targetApp->localizedName
                                                                              : QStringLiteral("unknown");
        Log::line(QStringLiteral("Google Sheets context ignored: target app is not Google Sheets (") + name + u')');
        // The context is dropped, not merely withheld: going back to the sheet afterwards finds
        // nothing until the next push.
        clear();
        return std::nullopt;
    }
    const double age = double((platform::clock().monotonic() - *latestReceivedAt).count()) / 1000.0;
    const double limit = maxAge.value_or(defaultSmartFillContextMaxAge);
    // The limit itself is still fresh: with 30.0 seconds, 30000 ms passes and 30001 ms does not.
    // Written as a negation, the test also refuses a limit that is not a number.
    if (!(limit >= age)) {
        Log::line(QStringLiteral("Google Sheets context ignored: stale age=") + QString::asprintf("%.1f", age)
                  + u's');
        clear();
        return std::nullopt;
    }
    if (consumedReceivedAt == latestReceivedAt) {
        Log::line(QStringLiteral("Google Sheets context ignored: already used for Smart Fill"));
        return std::nullopt;
    }
    // Marked before the values are handed over, so a second take of this push is refused whatever
    // the caller does with the first.
    consumedReceivedAt = latestReceivedAt;
    const GoogleSheetsContext& context = *latestContext;
    return SmartFillTargetContext{
        .appName = context.app,
        .activeCell = context.activeCell,
        .activeRow = context.activeRow,
        .activeColumn = context.activeColumn,
        .fieldName = context.fieldName,
        .neighboringHeaders = context.neighboringHeaders,
    };
}

void GoogleSheetsContextStore::clear()
{
    latestContext.reset();
    latestReceivedAt.reset();
    consumedReceivedAt.reset();
}

bool GoogleSheetsContextStore::isGoogleSheetsTitle(const QString& text)
{
    for (const QString& mark : {QStringLiteral("Google Sheets"), QStringLiteral("Google スプレッドシート"),
                                QStringLiteral("スプレッドシート")}) {
        if (text.contains(mark, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<QString> GoogleSheetsContextStore::focusedWindowTitle(const platform::RunningApp& app) const
{
    // The title is not asked for without desktop access, for an invalid process id or for this
    // program's own process. The caller takes none as unknown, not as a mismatch.
    if (!permissions_.hasDesktopAccess() || app.pid <= 0
        || app.pid == QCoreApplication::applicationPid())
        return std::nullopt;
    const auto window = platform::windows().focusedWindow(app);
    if (!window)
        return std::nullopt;
    return window->title;
}

// Doubt counts in favour of the target: no known application, or a browser whose title is missing
// or empty, is accepted. A browser with a readable title must show one of the marks.
bool GoogleSheetsContextStore::isLikelyGoogleSheetsHost(const std::optional<platform::RunningApp>& app) const
{
    if (!app)
        return true;
    if (isGoogleSheetsTitle(app->localizedName))
        return true;
    // The browsers people run Google Sheets in, by the identity their window class gives them: Chrome
    // (stable, beta, unstable), Chromium, Brave, Edge and Firefox.
    static const QStringList browsers = {
        QStringLiteral("com.google.Chrome"),     QStringLiteral("com.google.Chrome.beta"),
        QStringLiteral("com.google.Chrome.canary"), QStringLiteral("org.chromium.Chromium"),
        QStringLiteral("com.brave.Browser"),     QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("org.mozilla.firefox"),
    };
    // Any other application is refused here without its window title being read.
    if (!browsers.contains(app->bundleIdentifier))
        return false;
    const auto title = focusedWindowTitle(*app);
    if (!title || title->isEmpty())
        return true;
    return isGoogleSheetsTitle(*title);
}
