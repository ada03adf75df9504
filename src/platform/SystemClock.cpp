/*
 * Supplies the UTC wall time, a blocking sleep, and a monotonic time counted from this object's
 * construction, so only readings of the same object compare.
 */
#include "platform/SystemClock.h"

#include <QThread>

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

void SystemClock::sleep(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

} // namespace platform
