#pragma once

// A Smart Fill coordinator for the panel's tests: every request waits until the test answers it, in any
// order the test chooses; the answer reaches the waiting task at once, inside succeed() or fail(). A
// request still open when the fake goes ends with Cancelled, as every awaited event does.

#include "common/Cancelled.h"
#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillResult.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

namespace panelfixtures {

class FakePreviewCoordinator {
public:
    FakePreviewCoordinator() = default;
    FakePreviewCoordinator(const FakePreviewCoordinator&) = delete;
    FakePreviewCoordinator& operator=(const FakePreviewCoordinator&) = delete;
    ~FakePreviewCoordinator()
    {
        for (Call& call : calls_)
            if (!call.answered)
                fail(call, std::make_exception_ptr(Cancelled()));
    }

    std::function<QCoro::Task<SmartFillResult>(SmartFillRequest)> generator()
    {
        return [this](SmartFillRequest request) { return answer(std::move(request)); };
    }

    int count() const { return int(calls_.size()); }
    const SmartFillRequest& request(int index) const { return calls_.at(std::size_t(index)).request; }
    // Whether the call has been answered.
    bool isAnswered(int index) const { return calls_.at(std::size_t(index)).answered; }

    // Answers the call with these items, under its request's id and mode.
    void succeed(int index, QList<PreviewItem> items)
    {
        Call& call = calls_.at(std::size_t(index));
        call.result = SmartFillResult{call.request.id, call.request.mode, std::move(items), call.request.createdAt};
        resume(call);
    }
    void fail(int index, std::exception_ptr error)
    {
        fail(calls_.at(std::size_t(index)), std::move(error));
    }

    // One answered item as the AI client builds it.
    static PreviewItem item(const QString& label, const QString& value, bool isEnabled = true)
    {
        return PreviewItem{QUuid::createUuid(), label, value, isEnabled, {}, {}, {}};
    }

private:
    struct Call {
        SmartFillRequest request;
        std::optional<SmartFillResult> result;
        std::exception_ptr error;
        std::coroutine_handle<> waiting;
        bool answered = false;
    };
    struct Answered {
        Call& call;
        bool await_ready() const noexcept { return call.answered; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { call.waiting = handle; }
        void await_resume() const noexcept {}
    };

    QCoro::Task<SmartFillResult> answer(SmartFillRequest request)
    {
        Call& call = calls_.emplace_back(Call{std::move(request), {}, {}, {}, false});
        co_await Answered{call};
        if (call.error)
            std::rethrow_exception(call.error);
        co_return *call.result;
    }

    static void fail(Call& call, std::exception_ptr error)
    {
        call.error = std::move(error);
        resume(call);
    }

    static void resume(Call& call)
    {
        call.answered = true;
        if (call.waiting)
            std::exchange(call.waiting, {}).resume();
    }

    // A deque keeps the calls where they are while more are added.
    std::deque<Call> calls_;
};

} // namespace panelfixtures
