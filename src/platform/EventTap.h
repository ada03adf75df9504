#pragma once

#include "platform/InputEvent.h"

#include <functional>
#include <optional>

namespace platform {

// The session-wide event tap: events of every application pass through its handler first. The handler
// returns the event to pass on, or none to swallow it.
class EventTap {
public:
    using Handler = std::function<std::optional<InputEvent>(const InputEvent&)>;

    virtual ~EventTap() = default;
    // Installs the tap; false when the desktop refuses it. There is at most one tap at a time.
    virtual bool install(Handler handler) = 0;
    // Removes the installed tap and everything it grabbed; nothing when none is installed.
    virtual void remove() = 0;
    // X gives a key to one client only, so the tap sees Escape only while it grabs it (while a snip runs).
    virtual void setEscapeGrabbed(bool grabbed) = 0;
};

// The installed platform's event tap (see Platform.h).
EventTap& eventTap();

} // namespace platform
