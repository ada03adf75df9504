#pragma once

#include <functional>

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SettingsWindowController {
public:
    static SettingsWindowController& shared();
    std::function<void()> onSignOut;
};
