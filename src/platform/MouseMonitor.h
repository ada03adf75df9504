#pragma once

#include <QPoint>
#include <functional>

namespace platform {

// One press of the left or the right mouse button anywhere on the desktop.
struct MousePress {
    enum class Button { left, right };

    Button button = Button::left;
    // Where the pointer was, in global coordinates.
    QPoint location;
    // The press landed on one of this program's own windows.
    bool isOnOwnWindow = false;

    bool operator==(const MousePress&) const = default;
};

// Watches the presses of the left and right mouse buttons in every application, without taking them
// from the application they are meant for.
class MouseMonitor {
public:
    using Handler = std::function<void(const MousePress&)>;

    virtual ~MouseMonitor() = default;
    // Starts watching; the handler is called on the main thread. False when the desktop cannot be
    // watched. Starting again replaces the handler.
    virtual bool start(Handler handler) = 0;
    // Stops watching; nothing when not watching.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
};

// The installed platform's mouse monitor (see Platform.h).
MouseMonitor& mouseMonitor();

} // namespace platform
