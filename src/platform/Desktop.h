#pragma once

namespace platform {

// Services of the desktop session: the system beep, and whether windows can be translucent.
// (Addresses are opened through Workspace.)
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void beep() = 0;
    // Whether a compositor draws translucent windows; without one, windows are shaped with a mask.
    virtual bool hasCompositor() = 0;
};

// The installed platform's desktop (see Platform.h).
Desktop& desktop();

} // namespace platform
