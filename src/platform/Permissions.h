#pragma once

namespace platform {

// The desktop's access rights the program depends on.
class Permissions {
public:
    virtual ~Permissions() = default;
    // Desktop access: whether the program may read other applications' windows and send them keys (on
    // X11, a session with the XTest extension). `prompt` asks the user for the right where the desktop has
    // a way to ask (X11 has none).
    virtual bool hasDesktopAccess(bool prompt) = 0;
    // Whether the program may capture the screen; recorded and logged only.
    virtual bool canRecordScreen() = 0;
};

// The installed platform's permissions (see Platform.h).
Permissions& permissions();

} // namespace platform
