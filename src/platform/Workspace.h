#pragma once

#include "platform/apps/ApplicationKind.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

// The installed applications, and opening addresses in a browser. Only http and https addresses are
// ever opened.
class Workspace {
public:
    virtual ~Workspace() = default;

    static bool isOpenable(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
    }

    // Where the application with the identifier is installed (its executable), or none.
    virtual std::optional<QString> applicationLocation(const QString& bundleIdentifier) = 0;
    // What the desktop's application entries declare the application whose windows carry that window
    // class (WM_CLASS class name, any case) to be. Answers at once: unknown while they are still read.
    virtual ApplicationKind declaredKind(const QString& wmClass) = 0;
    // Opens the address in the user's default browser; false when it was refused or could not be handed on.
    virtual bool open(const QUrl& url) = 0;
    // Opens the address with the application installed at `applicationLocation`.
    virtual bool open(const QUrl& url, const QString& applicationLocation) = 0;
};

// The installed platform's workspace (see Platform.h).
Workspace& workspace();

} // namespace platform
