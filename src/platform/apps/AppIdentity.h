#pragma once

#include <QString>

namespace platform {

// Application identifiers derived from WM_CLASS through one table, so identifier tests written for
// the desktop's browsers ("com.google.Chrome", ...) hold on X11.
class AppIdentity {
public:
    // The identifier for a WM_CLASS class or instance name; the lower-cased name itself when the
    // table does not know it.
    static QString bundleIdentifier(const QString& wmClass);
};

} // namespace platform
