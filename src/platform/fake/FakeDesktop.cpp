#include "platform/fake/FakeDesktop.h"

namespace platform::fake {

FakeDesktop::FakeDesktop(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

bool FakeDesktop::openUrl(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    openedUrls.append(url);
    recorder_->record(clock_->monotonic(), QStringLiteral("open ") + url.toString());
    return true;
}

void FakeDesktop::beep()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("beep"));
}

} // namespace platform::fake
