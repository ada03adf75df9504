/*
 * Checks that callers asking for the same address at the same time share one download, and that
 * nothing is kept once it ends. The first tests fetch from a local page server, so its request
 * count shows how many downloads took place. The later ones pass in their own coroutines to
 * control exactly when a fetch ends or fails. After an end of any tested kind, the in-flight count
 * must be back at zero.
 */
#include "sources/SmartSourceFetchCache.h"

#include "sources/PageServer.h"
#include "support/AwaitBoth.h"
#include "support/QtTestPrinters.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <coroutine>
#include <stdexcept>

using testsupport::HttpReply;
using testsupport::PageServer;
using namespace std::chrono_literals;

namespace {

using Page = std::optional<SmartSource>;

class SmartSourceFetchCacheTest : public ::testing::Test {
protected:
    // The cache's reader uses this server, its descriptors and its pool, so it is declared first
    // and destroyed last.
    PageServer pages;
    SmartSourceFetchCache cache{[this](QUrl url) { return URLContentFetcher::fetchSmartSource(url, pages.descriptors, pages.pool); }};
};

TEST_F(SmartSourceFetchCacheTest, CallersOfOneAddressShareOneDownload)
{
    // The delay keeps the first download running while the second caller arrives.
    const QUrl url = pages.url(pages.serve(HttpReply::html("<title>Shared</title>").after(100ms)));

    const auto [first, second] = QCoro::waitFor(testsupport::awaitBoth(cache.fetch(url), cache.fetch(url)));

    EXPECT_EQ(pages.server.requestCount(), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, QStringLiteral("Shared"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.inFlightCount(), 0);
}

TEST_F(SmartSourceFetchCacheTest, AFinishedFetchIsNotKept)
{
    const QUrl url = pages.url(pages.serve(HttpReply::html("<title>Again</title>")));

    const Page first = QCoro::waitFor(cache.fetch(url));
    const Page second = QCoro::waitFor(cache.fetch(url));

    EXPECT_EQ(pages.server.requestCount(), 2);
    ASSERT_TRUE(first && second);
    // Different ids show that the second source was built anew and not handed out again.
    EXPECT_NE(first->id, second->id);
}

TEST_F(SmartSourceFetchCacheTest, DifferentAddressesFetchOnTheirOwn)
{
    const QUrl one = pages.url(pages.serve(HttpReply::html("<title>One</title>").after(50ms)));
    const QUrl two = pages.url(pages.serve(HttpReply::withStatus(404)));

    const auto [first, second] = QCoro::waitFor(testsupport::awaitBoth(cache.fetch(one), cache.fetch(two)));

    EXPECT_EQ(pages.server.requestCount(), 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, QStringLiteral("One"));
    EXPECT_EQ(second, std::nullopt);
}

TEST_F(SmartSourceFetchCacheTest, AFetchThatEndsAtOnceLeavesNothingBehind)
{
    int calls = 0;
    // This coroutine never suspends, so it is finished before the call to it returns. An entry
    // recorded only after that call would stay behind and show up in the counts below.
    SmartSourceFetchCache immediate([&calls](QUrl) -> QCoro::Task<Page> {
        ++calls;
        co_return std::nullopt;
    });
    const QUrl url(QStringLiteral("https://example.com/"));

    EXPECT_EQ(QCoro::waitFor(immediate.fetch(url)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(immediate.fetch(url)), std::nullopt);

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(immediate.inFlightCount(), 0);
}

// A fetch that waits until the test lets it go on.
struct Gate {
    std::coroutine_handle<>& waiting;
    // Reporting not ready makes the coroutine suspend at this point, whereupon await_suspend hands
    // its handle to the test.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiting = handle; }
    void await_resume() const noexcept {}
};

TEST_F(SmartSourceFetchCacheTest, AFetchThatThrowsEndsTheWaitOfEveryCallerWithoutAPage)
{
    testsupport::LogCapture log;
    std::coroutine_handle<> waiting;
    SmartSourceFetchCache throwing([&waiting](QUrl) -> QCoro::Task<Page> {
        co_await Gate{waiting};
        throw std::runtime_error("the reader broke");
    });
    const QUrl url(QStringLiteral("https://example.com/"));
    // QCoro tasks start running when called, so both callers are already waiting on the cache
    // before the gate opens. They must share one fetch: a second one would overwrite the handle
    // and leave the first suspended for good.
    QCoro::Task<testsupport::TaskOutcome<Page>> first = testsupport::catchingOutcome(throwing.fetch(url));
    QCoro::Task<testsupport::TaskOutcome<Page>> second = testsupport::catchingOutcome(throwing.fetch(url));
    // Resuming an empty handle is undefined, so the test stops here if the fetch never reached the
    // gate.
    ASSERT_TRUE(waiting);

    waiting.resume();

    // Tasks can be moved but not copied, so the loop goes over pointers and moves each task into
    // waitFor.
    for (QCoro::Task<testsupport::TaskOutcome<Page>>* caller : {&first, &second}) {
        const testsupport::TaskOutcome<Page> outcome = QCoro::waitFor(std::move(*caller));
        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.value) << "the wait ended with an answer";
        EXPECT_EQ(*outcome.value, std::nullopt) << "and no page";
    }
    EXPECT_EQ(throwing.inFlightCount(), 0);
    // The error is logged once for the shared fetch, not once for each caller.
    EXPECT_EQ(log.lines, QStringList{"[SmartSourceFetchCache] Ended by an error: the reader broke"});
}

} // namespace
