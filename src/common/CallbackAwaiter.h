#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Lets a coroutine on the main thread wait for a result that arrives through a callback (a timer, a key
// sequence's done callback). `start` is given the function that hands the result over; the coroutine
// resumes inside that call, so the steps after the wait run at the callback's own moment (on the fake
// clock, at the exact fake time). A result handed over before `start` returns does not suspend at all;
// a second hand-over is ignored.
template <typename T>
class CallbackAwaiter {
public:
    using Deliver = std::function<void(T)>;
    using Start = std::function<void(Deliver)>;

    explicit CallbackAwaiter(Start start)
        : start_(std::move(start))
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        const std::shared_ptr<State> state = state_;
        start_([state](T value) {
            if (state->value)
                return;
            state->value = std::move(value);
            if (std::coroutine_handle<> waiting = std::exchange(state->handle, {}))
                waiting.resume();
        });
        if (state->value)
            return false;
        state->handle = handle;
        return true;
    }

    T await_resume() { return std::move(*state_->value); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> handle;
    };

    Start start_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Resumes the awaiting coroutine after the delay, on the platform's scheduler (fake time in tests).
CallbackAwaiter<bool> delayOnScheduler(std::chrono::milliseconds delay);
