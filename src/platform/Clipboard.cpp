/*
 * Holds writes back until a paste's text has been read: awaitRead opens the wait, noteRead or the
 * timer ends it through release, and release runs the queued writes in order.
 */
#include "platform/Clipboard.h"

#include "platform/Scheduler.h"

namespace platform {

void Clipboard::awaitRead(qint64 readsBeforeThePasteKey)
{
    if (readCount_ > readsBeforeThePasteKey)
        return;
    if (timeout_)
        scheduler().cancel(*timeout_);
    awaitedBeyond_ = readsBeforeThePasteKey;
    timeout_ = scheduler().after(readTimeout, [this] {
        // Reset first, since this timer has already fired and release should find nothing to
        // cancel.
        timeout_.reset();
        release();
    });
}

void Clipboard::afterPendingRead(std::function<void()> write)
{
    // The queue is checked too: a write requested while release is still draining must not
    // overtake earlier ones.
    if (!awaitedBeyond_ && waitingWrites_.isEmpty()) {
        write();
        return;
    }
    waitingWrites_.append(std::move(write));
}

void Clipboard::noteRead()
{
    ++readCount_;
    if (awaitedBeyond_ && readCount_ > *awaitedBeyond_)
        release();
}

void Clipboard::release()
{
    if (timeout_)
        scheduler().cancel(*timeout_);
    timeout_.reset();
    awaitedBeyond_.reset();
    // A released write may be a paste whose own key makes the next ones wait again.
    while (!awaitedBeyond_ && !waitingWrites_.isEmpty())
        waitingWrites_.takeFirst()();
}

} // namespace platform
