#pragma once

#include <QtGlobal>

namespace platform {

// The keyboard for the program's floating panel. The panel floats over another application without the
// window manager handling it as a window of its own (it would take the application's place in front),
// so it takes the keyboard itself, and the application is activated again when the panel is done.
class PanelFocus {
public:
    virtual ~PanelFocus() = default;
    // Gives the keyboard focus to the program's shown floating window; false when it was refused.
    virtual bool take(quint32 window) = 0;
    // Whether the keyboard focus is on that window now.
    virtual bool holds(quint32 window) = 0;
};

// The installed platform's panel focus (see Platform.h).
PanelFocus& panelFocus();

} // namespace platform
