#pragma once

#include <functional>

class QWidget;

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SettingsWindowController {
public:
    static SettingsWindowController& shared();
    std::function<void()> onSignOut;
    // The settings window; none until the window is built.
    QWidget* window() const { return nullptr; }
};
