/*
 * Reads wall time in UTC from the system and monotonic time from a timer started at construction.
 */
#include "platform/runtime/SystemClock.h"

namespace platform {

SystemClock::SystemClock()
{
    elapsed_.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds SystemClock::monotonic() const
{
    return std::chrono::milliseconds(elapsed_.elapsed());
}

} // namespace platform
