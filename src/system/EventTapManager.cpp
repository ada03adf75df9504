/*
 * Keeps at most one event tap installed and routes its events through the caller's callback.
 * start() stores the callback and either installs the tap at once or polls until access is there;
 * both paths end in setupEventTap(), whose isRunning check turns the later one away. stop() undoes
 * either state, waiting or running, and a later start() begins afresh.
 */
#include "system/EventTapManager.h"

#include "platform/EventTap.h"
#include "platform/Permissions.h"
#include "platform/Scheduler.h"

namespace {
constexpr std::chrono::milliseconds recheckInterval{1000};
} // namespace

EventTapManager::~EventTapManager()
{
    stop();
}

void EventTapManager::start(Callback callback)
{
    if (isRunning)
        return;
    onEventReceived = std::move(callback);
    checkDesktopAccessAndTap();
}

void EventTapManager::stop()
{
    isRunning = false;
    if (timer)
        platform::scheduler().cancel(*timer);
    timer.reset();
    if (eventTap) {
        platform::eventTap().remove();
        eventTap = false;
    }
}

void EventTapManager::setEscapeWatched(bool watched)
{
    // Kept even without a tap, since setupEventTap() applies it to one installed later.
    escapeWatched = watched;
    if (eventTap)
        platform::eventTap().setEscapeGrabbed(watched);
}

void EventTapManager::checkDesktopAccessAndTap()
{
    if (platform::permissions().hasDesktopAccess(true)) {
        setupEventTap();
        return;
    }
    // A second start while still waiting keeps a single re-check.
    if (timer)
        platform::scheduler().cancel(*timer);
    timer = platform::scheduler().every(recheckInterval, [this] {
        // Passes false, unlike the first check: only a start asks for access.
        if (!platform::permissions().hasDesktopAccess(false))
            return;
        platform::scheduler().cancel(*timer);
        timer.reset();
        setupEventTap();
    });
}

void EventTapManager::setupEventTap()
{
    if (isRunning)
        return;
    const bool installed = platform::eventTap().install([this](const platform::InputEvent& event) {
        return onEventReceived ? onEventReceived(event) : std::optional(event);
    });
    if (!installed)
        return;
    eventTap = true;
    if (escapeWatched)
        platform::eventTap().setEscapeGrabbed(true);
    isRunning = true;
}
