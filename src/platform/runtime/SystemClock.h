/*
 * A clock whose monotonic reading counts from its construction, so readings of two instances
 * differ.
 */
#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>

namespace platform {

class SystemClock final : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    std::chrono::milliseconds monotonic() const override;

private:
    QElapsedTimer elapsed_;
};

} // namespace platform
