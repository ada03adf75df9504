#pragma once

#include <QUrl>

namespace platform {

// Services of the desktop session: opening web addresses, the system beep, and whether windows can be
// translucent.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens the address in the default browser. Only http and https addresses are opened; false for
    // any other address or when the desktop cannot open it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void beep() = 0;
    // Whether a compositor draws translucent windows; without one, windows are shaped with a mask.
    virtual bool hasCompositor() = 0;

    // The one rule for addresses that come from a server or a setting.
    static bool isWebAddress(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        return url.isValid() && !url.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    }
};

} // namespace platform
