#pragma once

#include "platform/MouseMonitor.h"

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <memory>

namespace platform::x11 {

// The mouse monitor on X11: XInput2 raw button presses selected on the root window, which the server
// reports to every client that asks while the press still goes to its own window. It runs on a
// connection of its own, so Qt's event handling never sees these events, and reads where the pointer is
// and which window lies under it when a press arrives.
class X11MouseMonitor final : public MouseMonitor {
public:
    ~X11MouseMonitor() override;

    bool start(Handler handler) override;
    void stop() override;
    bool isWatching() const override { return static_cast<bool>(handler_); }

private:
    bool connect();
    void disconnect();
    void readEvents();
    void report(uint32_t button);
    // Whether a window on the path from the root down to the pointer belongs to this process.
    bool isOwnWindowUnderPointer(xcb_window_t topLevel);
    bool belongsToThisProcess(xcb_window_t window);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    uint8_t inputOpcode_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
};

} // namespace platform::x11
