#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// A running application as X11 knows it: the process and one of its top-level windows.
struct RunningApp {
    qint64 pid = 0;
    quint32 window = 0;
    // The WM_CLASS class name, and the identifier derived from it (see the identity table).
    QString wmClass;
    QString bundleIdentifier;
    QString localizedName;

    bool operator==(const RunningApp&) const = default;
};

} // namespace platform
