/*
 * Keeps the callback given to start() unless isRunning is already set.
 */
#include "app/EventTapManager.h"

void EventTapManager::start(Callback callback)
{
    if (isRunning)
        return;
    onEventReceived = std::move(callback);
}

void EventTapManager::stop()
{
    isRunning = false;
}
