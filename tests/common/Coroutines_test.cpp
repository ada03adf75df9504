/*
 * Checks what startDetached does with an exception that nobody awaits. A task is started, held at
 * a hand-made wait, then resumed so that it ends normally or throws, and the captured log is
 * compared. Errors are logged under the owner's name, while Cancelled counts as an ordinary end.
 */
#include "common/Coroutines.h"

#include "common/Cancelled.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// A wait that the test ends by hand. QCoro copies an awaiter, so the handle is kept outside it.
struct Held {
    // Refers to the test's own variable, so the handle written on suspension reaches the test even
    // from a copy.
    std::coroutine_handle<>& waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiting = handle; }
    void await_resume() const noexcept {}
};

QCoro::Task<> throwingAfter(std::coroutine_handle<>& waiting, std::function<void()> raise, bool& reachedEnd)
{
    co_await Held{waiting};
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
        std::coroutine_handle<> waiting;
        bool reachedEnd = false;
        startDetached(throwingAfter(waiting, c.raise, reachedEnd), QStringLiteral("Owner"));
        ASSERT_TRUE(waiting) << c.name;
        EXPECT_TRUE(log.lines.isEmpty()) << c.name << ": nothing is logged while the task waits";
        // Runs the rest of the task before returning, so the log and the flag can be checked
        // straight away.
        waiting.resume();
        EXPECT_EQ(log.lines, c.logged) << c.name;
        EXPECT_EQ(reachedEnd, c.reachesEnd) << c.name;
    }
}

TEST(StartDetachedTest, AnExceptionBeforeTheFirstWaitIsLoggedToo)
{
    testsupport::LogCapture log;
    const auto failAtOnce = []() -> QCoro::Task<> {
        throw std::logic_error("at once");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // failAtOnce() itself, before startDetached is entered.
        co_return;
    };
    startDetached(failAtOnce(), QStringLiteral("Early"));
    EXPECT_EQ(log.lines, QStringList{"[Early] Ended by an error: at once"});
}

} // namespace
