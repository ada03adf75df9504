/*
 * Makes a scheduler delay awaitable: the scheduled callback holds the hand-over function, so
 * dropping it unrun ends the wait with Cancelled.
 */
#include "common/CallbackAwaiter.h"

#include "platform/Scheduler.h"

CallbackAwaiter<bool> delayOnScheduler(std::chrono::milliseconds delay, WaitScope* scope)
{
    return CallbackAwaiter<bool>(
        [delay](CallbackAwaiter<bool>::Deliver deliver) {
            platform::scheduler().after(delay, [deliver = std::move(deliver)] { deliver(true); });
        },
        scope);
}
