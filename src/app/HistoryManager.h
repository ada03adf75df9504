#pragma once

#include <functional>

class QScreen;

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class HistoryManager {
public:
    static HistoryManager& shared();
    // Reports the new queue count and the screen the capture came from.
    std::function<void(int, QScreen*)> onAdded;
};
