#pragma once

#include "platform/InputEvent.h"
#include "platform/Scheduler.h"

#include <functional>
#include <optional>

// The one session event tap of the program, owned by the composition root. Starting it asks for
// desktop access and, while that is missing, re-checks every second; there is never more than one tap,
// whichever of the re-check and a new start notices the access first.
class EventTapManager {
public:
    using Callback = std::function<std::optional<platform::InputEvent>(const platform::InputEvent&)>;

    EventTapManager() = default;
    ~EventTapManager();
    EventTapManager(const EventTapManager&) = delete;
    EventTapManager& operator=(const EventTapManager&) = delete;

    // Receives every tapped event; the event it returns is passed on, none swallows it.
    Callback onEventReceived;
    std::optional<platform::Scheduler::TaskId> timer;
    // True from the moment a tap is installed until stop().
    bool isRunning = false;

    void start(Callback callback);
    void stop();
    // A running snip wants Escape; the tap grabs it only meanwhile, so other applications keep theirs.
    void setEscapeWatched(bool watched);

private:
    void checkDesktopAccessAndTap();
    void setupEventTap();

    bool eventTap = false;
    bool escapeWatched = false;
};
