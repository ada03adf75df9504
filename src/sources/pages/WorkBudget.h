#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <exception>

// How much CPU time a piece of work may take on the thread that does it, counted from the budget's
// making; long work asks check() now and then and stops when it throws. The work can also be called off
// from another thread through the flag it was given.
class WorkBudget {
public:
    // Thrown by check() once the budget is spent or the work was called off.
    struct Exceeded : std::exception {
        const char* what() const noexcept override { return "work budget exceeded"; }
    };

    // No limit and no way to call the work off.
    static const WorkBudget& unlimited();
    // Starts counting the calling thread's CPU time.
    WorkBudget(std::chrono::milliseconds cpu, const std::atomic<bool>* calledOff);

    void check() const;
    // Whether check() would throw.
    bool isSpent() const;
    // The CPU time the calling thread has used so far.
    static std::chrono::nanoseconds threadCpuTime();

private:
    WorkBudget() = default;

    std::chrono::nanoseconds limit_ = std::chrono::nanoseconds::max();
    const std::atomic<bool>* calledOff_ = nullptr;
};
