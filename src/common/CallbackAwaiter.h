#pragma once

#include "common/Cancelled.h"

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
// a second hand-over is ignored. When every copy of the function is dropped without handing anything over
// (its owner was destroyed), the wait ends with Cancelled.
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
        const auto handover = std::make_shared<Handover>(state);
        start_([handover](T value) { handover->deliver(std::move(value)); });
        if (state->ended)
            return false;
        state->handle = handle;
        return true;
    }

    T await_resume()
    {
        if (!state_->value)
            throw Cancelled();
        return std::move(*state_->value);
    }

private:
    struct State {
        std::optional<T> value;
        bool ended = false;
        std::coroutine_handle<> handle;

        void end()
        {
            ended = true;
            if (std::coroutine_handle<> waiting = std::exchange(handle, {}))
                waiting.resume();
        }
    };

    // Shared by every copy of the hand-over function; the last copy dropped ends a wait still open.
    struct Handover {
        explicit Handover(std::shared_ptr<State> state)
            : state(std::move(state))
        {
        }
        Handover(const Handover&) = delete;
        Handover& operator=(const Handover&) = delete;
        ~Handover()
        {
            if (!state->ended)
                state->end();
        }

        void deliver(T value)
        {
            if (state->ended)
                return;
            state->value = std::move(value);
            state->end();
        }

        std::shared_ptr<State> state;
    };

    Start start_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Resumes the awaiting coroutine after the delay, on the platform's scheduler (fake time in tests).
CallbackAwaiter<bool> delayOnScheduler(std::chrono::milliseconds delay);
