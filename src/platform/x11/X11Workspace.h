#pragma once

#include "platform/Workspace.h"

namespace platform::x11 {

// Browsers found by their executables on PATH; the default browser through the desktop's URL handler.
class X11Workspace final : public Workspace {
public:
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) override;
    bool open(const QUrl& url) override;
    bool open(const QUrl& url, const QString& applicationLocation) override;
};

} // namespace platform::x11
