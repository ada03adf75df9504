#pragma once

#include <stdexcept>

// The end of an awaited event whose owner was destroyed before the event came (see common/Coroutines.h).
class Cancelled : public std::runtime_error {
public:
    Cancelled()
        : std::runtime_error("cancelled")
    {
    }
};
