/*
 * Tests awaiting a single value that a callback hands over through a Deliver function. A wait ends
 * in one of three ways: a value arrives, the last copy of the function is dropped, or the
 * WaitScope it belongs to ends; the last two raise Cancelled. The tasks run at once up to their
 * first open wait, and ending that wait resumes them within the same call. That is why the tests
 * can check isReady directly, without an event loop.
 */
#include "common/CallbackAwaiter.h"

#include "common/Cancelled.h"
#include "common/WaitScope.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Takes the awaiter by reference, so the awaiter must outlive the returned task.
QCoro::Task<int> awaitDelivery(CallbackAwaiter<int>& awaiter)
{
    co_return co_await awaiter;
}

TEST(CallbackAwaiterTest, AHandOverFunctionDroppedUnusedEndsTheWaitWithCancelled)
{
    CallbackAwaiter<int>::Deliver kept;
    CallbackAwaiter<int> awaiter([&kept](CallbackAwaiter<int>::Deliver deliver) { kept = std::move(deliver); });
    QCoro::Task<testsupport::TaskOutcome<int>> outcome = testsupport::catchingOutcome(awaitDelivery(awaiter));
    ASSERT_FALSE(outcome.isReady()) << "the wait is open while the function is kept";

    // Two copies now share the wait. Clearing one leaves it open, and only clearing the second,
    // the last one, cancels it.
    CallbackAwaiter<int>::Deliver copy = kept;
    kept = nullptr;
    EXPECT_FALSE(outcome.isReady()) << "a copy still kept keeps the wait open";
    copy = nullptr;

    ASSERT_TRUE(outcome.isReady());
    const testsupport::TaskOutcome<int> ended = QCoro::waitFor(std::move(outcome));
    EXPECT_FALSE(ended.value);
    EXPECT_TRUE(ended.errorAs<Cancelled>());
}

TEST(CallbackAwaiterTest, AValueHandedOverWinsAndLaterOnesAreIgnored)
{
    struct Case {
        const char* name;
        std::function<void(CallbackAwaiter<int>::Deliver)> start;
        std::function<void(CallbackAwaiter<int>::Deliver&)> later;
    };
    CallbackAwaiter<int>::Deliver kept;
    const std::vector<Case> cases{
        {"handed over before the start returns", [](auto deliver) { deliver(7); }, [](auto&) {}},
        {"handed over later, then dropped",
         [&kept](auto deliver) { kept = std::move(deliver); },
         [](auto& deliver) {
             deliver(7);
             // The wait already ended with 7, so neither this value nor the drop on the next line
             // changes the outcome.
             deliver(8);
             deliver = nullptr;
         }},
    };
    for (const Case& c : cases) {
        CallbackAwaiter<int> awaiter(c.start);
        QCoro::Task<testsupport::TaskOutcome<int>> outcome = testsupport::catchingOutcome(awaitDelivery(awaiter));
        c.later(kept);
        ASSERT_TRUE(outcome.isReady()) << c.name;
        EXPECT_EQ(QCoro::waitFor(std::move(outcome)).value, 7) << c.name;
    }
}

TEST(CallbackAwaiterTest, AStartThatKeepsNothingEndsTheWaitAtOnce)
{
    CallbackAwaiter<int> awaiter([](CallbackAwaiter<int>::Deliver) {});
    QCoro::Task<testsupport::TaskOutcome<int>> outcome = testsupport::catchingOutcome(awaitDelivery(awaiter));
    ASSERT_TRUE(outcome.isReady());
    EXPECT_TRUE(QCoro::waitFor(std::move(outcome)).errorAs<Cancelled>());
}

TEST(CallbackAwaiterTest, TheEndOfItsScopeEndsAnOpenWaitWithCancelledAndRefusesNewOnes)
{
    CallbackAwaiter<int>::Deliver kept;
    auto scope = std::make_unique<WaitScope>();
    CallbackAwaiter<int> open([&kept](CallbackAwaiter<int>::Deliver deliver) { kept = std::move(deliver); },
                              scope.get());
    CallbackAwaiter<int> answered([](CallbackAwaiter<int>::Deliver deliver) { deliver(3); }, scope.get());
    QCoro::Task<testsupport::TaskOutcome<int>> waiting = testsupport::catchingOutcome(awaitDelivery(open));
    QCoro::Task<testsupport::TaskOutcome<int>> done = testsupport::catchingOutcome(awaitDelivery(answered));
    ASSERT_FALSE(waiting.isReady());

    scope.reset();

    ASSERT_TRUE(waiting.isReady()) << "the scope's end ended the wait while the hand-over is still kept";
    EXPECT_TRUE(QCoro::waitFor(std::move(waiting)).errorAs<Cancelled>());
    EXPECT_EQ(QCoro::waitFor(std::move(done)).value, 3) << "a wait that had ended keeps its value";
    // A late call, after both the wait and its scope have ended, must have no effect.
    kept(9);
}

TEST(CallbackAwaiterTest, AWaitStartedWhileItsScopeEndsEndsAtOnce)
{
    // A clean-up step of a cancelled wait that waits again.
    std::vector<int> started;
    CallbackAwaiter<int>::Deliver kept;
    auto scope = std::make_unique<WaitScope>();
    // reset() empties the unique_ptr before it deletes the scope, so scope.get() would give null
    // during the second step. This pointer still names the scope while it is being destroyed.
    WaitScope* raw = scope.get();
    // Kept in a named variable because the coroutine uses the captures through the closure, which
    // must live as long as the task.
    const auto twoSteps = [&]() -> QCoro::Task<int> {
        CallbackAwaiter<int> first([&](CallbackAwaiter<int>::Deliver deliver) { kept = std::move(deliver); }, raw);
        try {
            co_return co_await first;
        } catch (const Cancelled&) {
        }
        CallbackAwaiter<int> second([&](CallbackAwaiter<int>::Deliver deliver) {
            started.push_back(2);
            kept = std::move(deliver);
        }, raw);
        co_return co_await second;
    };
    QCoro::Task<testsupport::TaskOutcome<int>> waiting = testsupport::catchingOutcome(twoSteps());

    // Ends the first wait, whose Cancelled is caught inside the coroutine. The coroutine then
    // reaches its second wait while this call is still running.
    scope.reset();

    ASSERT_TRUE(waiting.isReady());
    EXPECT_TRUE(QCoro::waitFor(std::move(waiting)).errorAs<Cancelled>());
    EXPECT_TRUE(started.empty()) << "the second step never started its event";
}

} // namespace
