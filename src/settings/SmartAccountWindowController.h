#pragma once

#include "settings/SmartAccountViewModel.h"

#include <functional>

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SmartAccountWindowController {
public:
    static SmartAccountWindowController& shared();
    std::function<void()> onSignOut;
    SmartAccountViewModel viewModel;
    void showWindow() {}
};
