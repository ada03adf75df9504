#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM and SIGINT into a call on the main thread, so the program can shut down in order.
class TerminationSignals {
public:
    static void install(std::function<void()> onSignal);
};

} // namespace platform
