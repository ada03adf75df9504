/*
 * Runs work on a single thread, in the order of pending_. Submitting adds to pending_ or delayed_
 * under the mutex and then wakes the worker, which moves due delayed work into the line, takes one
 * piece and runs it. The destructor sets stopping_ and waits for the worker to end.
 */
#include "platform/runtime/SerialQueue.h"

#include <pthread.h>

namespace platform {

SerialQueue::SerialQueue(const QString& label)
{
    worker_ = std::thread([this, label] { run(label); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Work must not destroy its own queue, as a thread cannot join itself.
    worker_.join();
}

void SerialQueue::enqueue(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialQueue::after(std::chrono::milliseconds delay, std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
    }
    wake_.notify_one();
}

void SerialQueue::run(const QString& label)
{
    // Thread names hold 15 bytes; the end of a reverse-domain label is its telling part.
    pthread_setname_np(pthread_self(), label.right(15).toUtf8().constData());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // Each wake-up starts over from the clock, since it may be spurious or announce work
            // due earlier than the time waited for.
            for (;;) {
                // Delayed work that is due joins the end of the line.
                const auto now = std::chrono::steady_clock::now();
                while (!delayed_.empty() && delayed_.begin()->first <= now) {
                    pending_.push_back(std::move(delayed_.begin()->second));
                    delayed_.erase(delayed_.begin());
                }
                if (!pending_.empty() || stopping_)
                    break;
                if (delayed_.empty())
                    wake_.wait(lock);
                else
                    wake_.wait_until(lock, delayed_.begin()->first);
            }
            // Empty here only when stopping, so the worker ends after the line has run out.
            if (pending_.empty())
                return;
            work = std::move(pending_.front());
            pending_.pop_front();
        }
        // Runs without the mutex, so that the work can submit more to this queue.
        work();
    }
}

} // namespace platform
