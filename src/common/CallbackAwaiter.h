#pragma once

#include "common/Cancelled.h"
#include "common/WaitScope.h"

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
// (its owner was destroyed), the wait ends with Cancelled; so does it when the scope it was started in ends
// first.
template <typename T>
class CallbackAwaiter {
public:
    using Deliver = std::function<void(T)>;
    using Start = std::function<void(Deliver)>;

    explicit CallbackAwaiter(Start start, WaitScope* scope = nullptr)
        : start_(std::move(start))
        , scope_(scope)
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        const std::shared_ptr<State> state = state_;
        if (scope_ && scope_->isEnding())
            return false;
        // No copy of the hand-over is kept here: a start that keeps none ends the wait before the check.
        start_([handover = std::make_shared<Handover>(state)](T value) { handover->deliver(std::move(value)); });
        if (state->ended)
            return false;
        state->handle = handle;
        if (scope_)
            scope_->add(state);
        return true;
    }

    T await_resume()
    {
        if (!state_->value)
            throw Cancelled();
        return std::move(*state_->value);
    }

private:
    struct State final : WaitScope::Wait {
        std::optional<T> value;
        bool ended = false;
        std::coroutine_handle<> handle;

        void cancel() override
        {
            if (!ended)
                end();
        }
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
    WaitScope* scope_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Resumes the awaiting coroutine after the delay, on the platform's scheduler (fake time in tests).
CallbackAwaiter<bool> delayOnScheduler(std::chrono::milliseconds delay, WaitScope* scope = nullptr);
