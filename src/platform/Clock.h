#pragma once

#include <QDateTime>
#include <chrono>

namespace platform {

// The time as the program sees it. The real clock reads the system; the fake one is moved by tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time, for dates that are stored or printed.
    virtual QDateTime now() const = 0;
    // Monotonic time since an arbitrary start, for ages and timeouts.
    virtual std::chrono::milliseconds monotonic() const = 0;
};

// The installed platform's clock (see Platform.h).
Clock& clock();

} // namespace platform
