#pragma once

#include "platform/fake/FakePlatform.h"

#include <chrono>

namespace testsupport {

// Plays the application that receives a paste: it reads the clipboard `delay` after the V of Ctrl+V goes
// down, as an X11 application does while it handles the key.
inline void readsClipboardOnPaste(platform::fake::FakePlatform& fakes,
                                  std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    fakes.keyboard->onPost = [&fakes, delay](Qt::Key key, bool down) {
        if (key != Qt::Key_V || !down)
            return;
        if (delay == std::chrono::milliseconds(0))
            fakes.clipboard->readByOtherApplication();
        else
            fakes.time->after(delay, [&fakes] { fakes.clipboard->readByOtherApplication(); });
    };
}

} // namespace testsupport
