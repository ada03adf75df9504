/*
 * Answers access checks from flags the test sets.
 */
#include "platform/fake/FakePermissions.h"

namespace platform::fake {

FakePermissions::FakePermissions(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

bool FakePermissions::hasDesktopAccess(bool prompt)
{
    // Counts silent checks as well as prompting ones, while only the prompting ones are recorded.
    ++desktopAccessChecks;
    if (prompt)
        recorder_->record(clock_->monotonic(), QStringLiteral("desktop access prompt"));
    return desktopAccess;
}

} // namespace platform::fake
