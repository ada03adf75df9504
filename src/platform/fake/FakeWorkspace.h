#pragma once

#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "platform/fake/Recorder.h"

#include <QHash>
#include <memory>

namespace platform::fake {

// Applications a test declares installed; every address opened is recorded as "open <url>" or
// "open <url> with <location>" (refused addresses are recorded too, as "refused <url>").
class FakeWorkspace final : public Workspace {
public:
    FakeWorkspace(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    std::optional<QString> applicationLocation(const QString& bundleIdentifier) override;
    ApplicationKind declaredKind(const QString& wmClass) override
    {
        return declaredKinds.value(wmClass.toLower(), ApplicationKind::unknown);
    }
    bool open(const QUrl& url) override;
    bool open(const QUrl& url, const QString& applicationLocation) override;

    // Identifier to location.
    QHash<QString, QString> installedApplications;
    // What the application entries declare, by lower-case window class.
    QHash<QString, ApplicationKind> declaredKinds;

private:
    bool record(const QUrl& url, const QString& suffix);

    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
