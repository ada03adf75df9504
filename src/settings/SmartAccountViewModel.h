#pragma once

#include <functional>

// Stand-in until the sign-in window is built.
class SmartAccountViewModel {
public:
    std::function<void()> onSignOut;
};
