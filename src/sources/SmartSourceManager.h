#pragma once

#include <functional>

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SmartSourceManager {
public:
    static SmartSourceManager& shared();
    std::function<void()> onChanged;
};
