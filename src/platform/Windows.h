#pragma once

#include "platform/RunningApp.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// A top-level window of another application.
struct WindowInfo {
    quint32 id = 0;
    QString title;
    // The frame including the window manager's decoration, in global coordinates (top-left origin).
    QRect frame;

    bool operator==(const WindowInfo&) const = default;
};

// The desktop's applications and their windows (EWMH on X11).
class Windows {
public:
    virtual ~Windows() = default;
    // The application whose window is active, or none.
    virtual std::optional<RunningApp> frontApplication() = 0;
    // The application's focused window, else its main window, when it can be read.
    virtual std::optional<WindowInfo> focusedWindow(const RunningApp& app) = 0;
    // Asks the window manager to activate the application's window; false when it cannot be asked.
    virtual bool activate(const RunningApp& app) = 0;
    // Whether the X input focus is on the application's window now.
    virtual bool hasInputFocus(const RunningApp& app) = 0;
    // The frame of one window now (decoration included); none once it is gone or cannot be read.
    virtual std::optional<QRect> windowFrame(quint32 window) = 0;
    // Whether the application's process runs on this machine and holds the master side of a
    // pseudo-terminal, as a terminal emulator does for its shell (and so does an editor with a terminal
    // pane, or a program that runs a subprocess on a pseudo-terminal).
    virtual bool holdsPseudoTerminal(const RunningApp& app) = 0;
    // The window classes (WM_CLASS class names) of every window of the application's process.
    virtual QStringList windowClasses(const RunningApp& app) = 0;
};

// The installed platform's windows (see Platform.h).
Windows& windows();

} // namespace platform
