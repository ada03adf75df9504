#pragma once

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// Records "open <address>" for every address it opens (web addresses only, as the real one) and "beep".
class FakeDesktop final : public Desktop {
public:
    FakeDesktop(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    bool openUrl(const QUrl& url) override;
    void beep() override;
    bool hasCompositor() override { return compositor; }

    bool compositor = true;
    QList<QUrl> openedUrls;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
