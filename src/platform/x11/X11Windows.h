#pragma once

#include "platform/Windows.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QHash>
#include <optional>

namespace platform::x11 {

// Front application, windows and activation through EWMH, on the connection Qt holds. Without a window
// manager (no _NET_ACTIVE_WINDOW) the input focus stands in for the active window, and activation sets
// the input focus and raises the window itself.
class X11Windows final : public Windows {
public:
    // The program passes the connection Qt holds (X11Session); tests may pass a connection of their own.
    // Without a connection there is no front application and nothing can be activated.
    X11Windows(xcb_connection_t* connection, xcb_window_t root);

    std::optional<RunningApp> frontApplication() override;
    std::optional<WindowInfo> focusedWindow(const RunningApp& app) override;
    bool activate(const RunningApp& app) override;
    bool hasInputFocus(const RunningApp& app) override;
    std::optional<QRect> windowFrame(quint32 window) override;
    bool holdsPseudoTerminal(const RunningApp& app) override;
    QStringList windowClasses(const RunningApp& app) override;

    // The program's floating panel holds the keyboard over another application's window. While the
    // input focus stays on the panel, that application counts as the one in front (the window manager
    // marks no window active then, as the panel is none of its windows).
    void setFloatingPanel(xcb_window_t panel, xcb_window_t floatsOver);

private:
    xcb_atom_t atom(const char* name);
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxLongs = 4096);
    std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // A client window with its process id (0 when it names none).
    struct ClientWindow {
        xcb_window_t window = XCB_WINDOW_NONE;
        qint64 pid = 0;
    };

    bool windowManagerSupportsActivation();
    // The window the window manager marks active, else the input focus's client window.
    xcb_window_t activeClientWindow();
    // The window the window manager marks active, when it supports that (it may be gone by now).
    xcb_window_t markedActiveWindow();
    // The window the floating panel floats over, while the panel holds the input focus.
    std::optional<xcb_window_t> floatingPanelHost();
    xcb_window_t inputFocusClientWindow();
    ClientWindow inputFocusClient();
    bool exists(xcb_window_t window);
    // The client (top-level, WM_CLASS-carrying) window that contains `window`.
    ClientWindow clientWindowOf(xcb_window_t window);
    // Nothing when the window is gone.
    std::optional<RunningApp> describe(xcb_window_t window);
    qint64 pidOf(xcb_window_t window);
    // Whether the window's client runs on this machine (WM_CLIENT_MACHINE; taken as yes when unset).
    bool runsHere(xcb_window_t window);
    QString titleOf(xcb_window_t window);
    std::optional<QRect> frameOf(xcb_window_t window);
    // The window to act on for an application: its own window while it still belongs to it, else the
    // first client window of its process.
    xcb_window_t windowFor(const RunningApp& app);
    bool belongsTo(xcb_window_t window, const RunningApp& app);
    bool belongsTo(const ClientWindow& client, const RunningApp& app);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    QHash<QByteArray, xcb_atom_t> atoms_;
    xcb_window_t floatingPanel_ = XCB_WINDOW_NONE;
    xcb_window_t floatsOver_ = XCB_WINDOW_NONE;
};

} // namespace platform::x11
