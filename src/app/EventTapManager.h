#pragma once

#include "platform/InputEvent.h"

#include <functional>
#include <optional>

// Stand-in until the event tap is built: it installs nothing.
class EventTapManager {
public:
    using Callback = std::function<std::optional<platform::InputEvent>(const platform::InputEvent&)>;

    Callback onEventReceived;
    bool isRunning = false;

    void start(Callback callback);
    void stop();
};
