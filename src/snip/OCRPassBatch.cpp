/*
 * Runs recognition passes on a thread pool and hands each result back by index. Adding a pass
 * creates a slot and queues a task; the task stores its result in the slot and signals, and take()
 * waits for that signal. The slots are guarded by one mutex, which is never held while a pass
 * runs. Without a pool, take() runs the pass itself.
 */
#include "snip/OCRPassBatch.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// Shared by the batch and its passes, so that it lasts as long as either needs it.
struct OCRPassBatch::State {
    struct Slot {
        // Owned by the workers until it ends, or by the batch once taken back from their queue.
        QRunnable* task = nullptr;
        OCRWorkItem item;
        std::optional<OCRPassResult> result;
        bool ended = false;
    };

    RunPass run;
    ShouldStop outerStop;
    std::atomic<bool> stopped = false;
    std::mutex mutex;
    std::condition_variable slotEnded;
    std::vector<Slot> slots;

    bool shouldStop() const { return stopped || (outerStop && outerStop()); }
    std::optional<OCRPassResult> runPass(const OCRWorkItem& item)
    {
        if (shouldStop())
            return std::nullopt;
        return run(item, [this] { return shouldStop(); });
    }
    void end(qsizetype index, std::optional<OCRPassResult> result)
    {
        {
            std::lock_guard lock(mutex);
            slots[size_t(index)].result = std::move(result);
            slots[size_t(index)].ended = true;
        }
        slotEnded.notify_all();
    }
};

OCRPassBatch::OCRPassBatch(QThreadPool* workers, RunPass run, ShouldStop shouldStop)
    : workers_(workers)
    , state_(std::make_shared<State>())
{
    state_->run = std::move(run);
    state_->outerStop = std::move(shouldStop);
}

OCRPassBatch::~OCRPassBatch()
{
    stop();
    std::unique_lock lock(state_->mutex);
    // Passes still waiting for a worker never start; the running ones see the stop and end soon.
    for (qsizetype index = 0; index < qsizetype(state_->slots.size()); ++index) {
        State::Slot& slot = state_->slots[size_t(index)];
        // Without a pool nothing will ever end this slot, so it is marked here or the wait below
        // would not return.
        if (!slot.task)
            slot.ended = true;
        else if (!slot.ended && workers_->tryTake(slot.task)) {
            delete slot.task;
            slot.ended = true;
        }
    }
    state_->slotEnded.wait(lock, [this] {
        return std::all_of(state_->slots.begin(), state_->slots.end(), [](const State::Slot& slot) { return slot.ended; });
    });
}

qsizetype OCRPassBatch::add(const OCRWorkItem& item)
{
    qsizetype index = 0;
    QRunnable* task = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        index = qsizetype(state_->slots.size());
        // The task holds its own reference to the state, so a worker still inside end() can notify
        // after the batch is gone.
        if (workers_)
            task = QRunnable::create([state = state_, index, item] { state->end(index, state->runPass(item)); });
        state_->slots.push_back({task, item, std::nullopt, false});
    }
    if (task)
        workers_->start(task);
    return index;
}

std::optional<OCRPassResult> OCRPassBatch::take(qsizetype index)
{
    if (!workers_) {
        OCRWorkItem item;
        {
            std::lock_guard lock(state_->mutex);
            item = state_->slots[size_t(index)].item;
        }
        state_->end(index, state_->runPass(item));
    }
    std::unique_lock lock(state_->mutex);
    state_->slotEnded.wait(lock, [&] { return state_->slots[size_t(index)].ended; });
    // Moved out, so each index is to be taken once; without a pool a second call would run the
    // pass again.
    return std::move(state_->slots[size_t(index)].result);
}

void OCRPassBatch::stop()
{
    state_->stopped = true;
}
