#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace testsupport {

// What a task ended with: its value, or the exception it threw.
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    // A copy of the thrown exception when it is of type E, else none.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <typename T>
QCoro::Task<TaskOutcome<T>> catchingOutcome(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Runs the task to its end in a nested event loop. QCoro::waitFor alone never returns when the task
// throws, so the exception is caught inside and handed back.
template <typename T>
TaskOutcome<T> awaitOutcome(QCoro::Task<T> task)
{
    return QCoro::waitFor(catchingOutcome(std::move(task)));
}

} // namespace testsupport
