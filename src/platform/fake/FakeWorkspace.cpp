/*
 * Looks up installed applications in a table and journals requests to open an address without
 * opening anything. Both open() overloads go through record(), where isOpenable() decides the
 * result and the wording.
 */
#include "platform/fake/FakeWorkspace.h"

namespace platform::fake {

FakeWorkspace::FakeWorkspace(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

std::optional<QString> FakeWorkspace::applicationLocation(const QString& bundleIdentifier)
{
    const auto it = installedApplications.constFind(bundleIdentifier);
    if (it == installedApplications.constEnd())
        return std::nullopt;
    return it.value();
}

bool FakeWorkspace::open(const QUrl& url)
{
    return record(url, {});
}

bool FakeWorkspace::open(const QUrl& url, const QString& applicationLocation)
{
    return record(url, QStringLiteral(" with ") + applicationLocation);
}

bool FakeWorkspace::record(const QUrl& url, const QString& suffix)
{
    const bool openable = isOpenable(url);
    // A refusal keeps the suffix too, giving "refused <url> with <location>" when an application
    // was named.
    recorder_->record(clock_->monotonic(),
                      (openable ? QStringLiteral("open ") : QStringLiteral("refused ")) + url.toString() + suffix);
    return openable;
}

} // namespace platform::fake
