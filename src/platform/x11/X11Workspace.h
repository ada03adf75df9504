#pragma once

#include "platform/Workspace.h"
#include "platform/apps/DesktopEntries.h"

#include <QFuture>

namespace platform::x11 {

// Browsers found by their executables on PATH; the default browser through the desktop's URL handler;
// the kinds of applications from the desktop's application entries, read once on a worker thread.
class X11Workspace final : public Workspace {
public:
    X11Workspace();

    std::optional<QString> applicationLocation(const QString& bundleIdentifier) override;
    ApplicationKind declaredKind(const QString& wmClass) override;
    bool open(const QUrl& url) override;
    bool open(const QUrl& url, const QString& applicationLocation) override;

private:
    QFuture<DesktopEntries> entries_;
};

} // namespace platform::x11
