#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// What has the keyboard focus inside other applications, as they report it to the desktop's
// accessibility bus (AT-SPI): the role of the object that last took the focus in a process ("terminal",
// "text", ...). GTK applications report it; Qt applications only while the desktop's accessibility is
// switched on, and some programs never. It never waits: it answers from what the applications reported.
class AccessibleFocus {
public:
    virtual ~AccessibleFocus() = default;
    // The role of the object that last took the keyboard focus in the process; none when the process
    // reported no focus since the program started following it.
    virtual std::optional<QString> focusedRole(qint64 pid) = 0;
};

// The installed platform's accessible focus (see Platform.h).
AccessibleFocus& accessibleFocus();

} // namespace platform
