#include "common/Coroutines.h"

#include "common/CallbackAwaiter.h"
#include "common/Cancelled.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// A wait that the test ends by hand.
struct Held {
    std::coroutine_handle<> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiting = handle; }
    void await_resume() const noexcept {}
};

QCoro::Task<> throwingAfter(Held& held, std::function<void()> raise, bool& reachedEnd)
{
    co_await held;
    raise();
    reachedEnd = true;
}

TEST(StartDetachedTest, AnExceptionThatEscapesIsLoggedUnderTheNameAndACancellationIsQuiet)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        QStringList logged;
        bool reachesEnd = false;
    };
    const std::vector<Case> cases{
        {"ends normally", [] {}, {}, true},
        {"a standard exception", [] { throw std::runtime_error("disk\nfull"); },
         {"[Owner] Ended by an error: disk\\nfull"}},
        {"anything else", [] { throw 42; }, {"[Owner] Ended by an unknown error"}},
        {"cancelled", [] { throw Cancelled(); }, {}},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        Held held;
        bool reachedEnd = false;
        startDetached(throwingAfter(held, c.raise, reachedEnd), QStringLiteral("Owner"));
        ASSERT_TRUE(held.waiting) << c.name;
        EXPECT_TRUE(log.lines.isEmpty()) << c.name << ": nothing is logged while the task waits";
        held.waiting.resume();
        EXPECT_EQ(log.lines, c.logged) << c.name;
        EXPECT_EQ(reachedEnd, c.reachesEnd) << c.name;
    }
}

TEST(StartDetachedTest, AnExceptionBeforeTheFirstWaitIsLoggedToo)
{
    testsupport::LogCapture log;
    const auto failAtOnce = []() -> QCoro::Task<> {
        throw std::logic_error("at once");
        co_return;
    };
    startDetached(failAtOnce(), QStringLiteral("Early"));
    EXPECT_EQ(log.lines, QStringList{"[Early] Ended by an error: at once"});
}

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

} // namespace
