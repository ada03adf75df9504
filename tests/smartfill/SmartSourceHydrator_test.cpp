/*
 * Feeds Smart Fill requests through the hydrator with a local page server, a source store and a
 * fetch cache behind it. A placeholder source goes in, its page is fetched through the cache, and
 * the merged source is expected both in the returned request and in the store. The store's form of
 * a source wins over the one the request carries, and a failed fetch leaves the stored placeholder
 * in place. Server request counts and log order show how many downloads ran and whether they
 * overlapped.
 */
#include "smartfill/SmartSourceHydrator.h"

#include "sources/PageServer.h"
#include "support/AwaitBoth.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testsupport::HttpReply;
using testsupport::LogCapture;
using testsupport::PageServer;
using namespace std::chrono_literals;

namespace {

const QString fetchedMarker = QStringLiteral("URLContentFetcher fetched: ");

// An unfetched web source: the host stands in for the title, and the text just names the address.
// The fully encoded address goes into preview, text and sourceURL alike, so the tests can build
// expected log lines from sourceURL.
SmartSource placeholder(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = SmartSourceType::url;
    source.title = url.host();
    source.preview = address;
    source.rawText = QStringLiteral("Source URL: ") + address + QStringLiteral("\n\nURL content has not been fetched yet.");
    source.sourceURL = address;
    source.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    return source;
}

SmartSource textSource(const QString& text)
{
    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = SmartSourceType::text;
    source.title = text;
    source.preview = text;
    source.rawText = text;
    source.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    return source;
}

// The format fields and the time get values of their own, so that comparing whole requests notices
// a field lost on the way.
SmartFillRequest requestFor(const QList<SmartSource>& sources, std::optional<SmartSource> selected)
{
    SmartFillRequest request;
    request.id = QUuid::createUuid();
    request.mode = SmartFillMode::row;
    request.sources = sources;
    request.selectedSource = std::move(selected);
    request.commonFormatInstruction = QStringLiteral("Plain numbers");
    request.formatInstructions = {{QStringLiteral("Price"), QStringLiteral("No currency sign")}};
    request.createdAt = QDateTime::fromMSecsSinceEpoch(1700000001000LL, Qt::UTC);
    return request;
}

class SmartSourceHydratorTest : public ::testing::Test {
protected:
    // A placeholder for a page the server serves, stored in the store.
    SmartSource storedPlaceholder(HttpReply reply)
    {
        const SmartSource source = placeholder(pages.url(pages.serve(std::move(reply))));
        EXPECT_TRUE(store.add(source));
        // Hands back the store's copy, so later equality checks compare with what is really
        // stored.
        return *store.source(source.id);
    }
    SmartFillRequest hydrated(const SmartFillRequest& request) { return QCoro::waitFor(hydrator.hydrate(request)); }

    // The order matters: the hydrator is built from the store and the cache, and the cache's fetch
    // function uses the page server, so each is declared after what it depends on and destroyed
    // before it.
    testsupport::ScopedConfigDir config;
    SmartSourceManager store;
    PageServer pages;
    SmartSourceFetchCache cache{[this](QUrl url) { return URLContentFetcher::fetchSmartSource(url, pages.descriptors, pages.pool); }};
    SmartSourceHydrator hydrator{store, cache};
};

TEST_F(SmartSourceHydratorTest, PlaceholderIsFetchedMergedAndStored)
{
    const SmartSource stored = storedPlaceholder(HttpReply::html("<title>Kettle</title><p>Boils water</p>"));
    const SmartFillRequest request = requestFor({stored}, stored);
    LogCapture log;

    const SmartFillRequest result = hydrated(request);

    ASSERT_EQ(result.sources.size(), 1);
    const SmartSource& source = result.sources.first();
    EXPECT_EQ(source, store.source(stored.id));
    EXPECT_EQ(source.id, stored.id);
    EXPECT_EQ(source.createdAt, stored.createdAt);
    EXPECT_EQ(source.type, SmartSourceType::url);
    EXPECT_EQ(source.title, QStringLiteral("Kettle"));
    EXPECT_TRUE(source.rawText.contains(QStringLiteral("Page Title: Kettle\n\nVisible page text:\nBoils water")));
    EXPECT_EQ(result.selectedSource, source);
    EXPECT_EQ(log.lines.first(), QStringLiteral("[SmartSourceHydrator] fetching URL before Smart Fill: ")
                                     + *stored.sourceURL);
    // Everything but the sources is the request's own.
    SmartFillRequest rest = result;
    // Puts the old sources back into the result, so a difference that remains lies in a field that
    // hydration must leave alone.
    rest.sources = request.sources;
    rest.selectedSource = request.selectedSource;
    EXPECT_EQ(rest, request);
}

TEST_F(SmartSourceHydratorTest, SourcesAreFetchedSideBySideAndKeepTheirOrder)
{
    // Answered in reverse order.
    const SmartSource first = storedPlaceholder(HttpReply::html("<title>First</title>").after(300ms));
    const SmartSource second = storedPlaceholder(HttpReply::html("<title>Second</title>").after(150ms));
    const SmartSource third = storedPlaceholder(HttpReply::html("<title>Third</title>"));
    LogCapture log;

    const SmartFillRequest result = hydrated(requestFor({first, second, third}, std::nullopt));

    QStringList titles;
    for (const SmartSource& source : result.sources)
        titles.append(source.title);
    EXPECT_EQ(titles, (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(result.selectedSource, std::nullopt);
    // All three fetches were under way before the first page came back, and they came back reversed.
    const QStringList fetched = log.lines.filter(fetchedMarker);
    ASSERT_EQ(fetched.size(), 3);
    EXPECT_TRUE(fetched.at(0).contains(QStringLiteral("title=Third")));
    EXPECT_TRUE(fetched.at(2).contains(QStringLiteral("title=First")));
    // The three start lines take positions 0 to 2, so the first finished page at position 3 means
    // that no fetch waited for another one to end.
    EXPECT_EQ(log.lines.indexOf(fetched.first()), 3);
}

TEST_F(SmartSourceHydratorTest, FailedFetchKeepsTheStoredPlaceholder)
{
    const SmartSource stored = storedPlaceholder(HttpReply::withStatus(404));
    LogCapture log;

    // The 404 does not fail the request: the caller gets the placeholder back unchanged, in the
    // list and as the selection.
    const SmartFillRequest result = hydrated(requestFor({stored}, stored));

    EXPECT_EQ(result.sources, QList<SmartSource>{stored});
    EXPECT_EQ(result.selectedSource, stored);
    EXPECT_EQ(store.source(stored.id), stored);
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("[SmartSourceHydrator] URL fetch failed; using stored source: ") + *stored.sourceURL);
}

TEST_F(SmartSourceHydratorTest, StoredFormIsUsedAndFetchedPagesAreLeftAlone)
{
    SmartSource text = textSource(QStringLiteral("Some captured text about kettles"));
    ASSERT_TRUE(store.add(text));
    text = *store.source(text.id);
    const SmartSource page = storedPlaceholder(HttpReply::html("<title>Page</title>"));
    // This first pass stores the fetched page, while the local page variable keeps the placeholder
    // and so is stale afterwards.
    const SmartSource fetchedPage = hydrated(requestFor({page}, std::nullopt)).sources.first();
    // Taken after the first download; an unchanged count at the end shows that the stored page was
    // used without asking the server again.
    const int requestsSoFar = pages.server.requestCount();
    store.updateTitle(text.id, QStringLiteral("A new AI title"));

    // The request still carries the old title of the text and the placeholder of the page.
    const SmartFillRequest result = hydrated(requestFor({text, page}, std::nullopt));

    EXPECT_EQ(result.sources.at(0).title, QStringLiteral("A new AI title"));
    EXPECT_EQ(result.sources.at(1), fetchedPage);
    EXPECT_EQ(pages.server.requestCount(), requestsSoFar);
}

TEST_F(SmartSourceHydratorTest, SelectedSourceOutsideTheListIsRefreshedOnItsOwn)
{
    const SmartSource listed = storedPlaceholder(HttpReply::html("<title>Listed</title>"));
    // Not in the list, so refreshing the list alone would leave the selection a placeholder.
    const SmartSource selected = storedPlaceholder(HttpReply::html("<title>Selected</title>"));

    const SmartFillRequest result = hydrated(requestFor({listed}, selected));

    ASSERT_TRUE(result.selectedSource);
    EXPECT_EQ(result.selectedSource->title, QStringLiteral("Selected"));
    EXPECT_EQ(result.selectedSource, store.source(selected.id));
    EXPECT_EQ(result.sources.first().title, QStringLiteral("Listed"));
}

TEST_F(SmartSourceHydratorTest, TwoPreviewsShareOneDownload)
{
    // The 100 ms delay keeps the first download open while the second request asks for the same
    // address, so it can join that download.
    const SmartSource stored = storedPlaceholder(HttpReply::html("<title>Once</title>").after(100ms));

    const auto [first, second] =
        QCoro::waitFor(testsupport::awaitBoth(hydrator.hydrate(requestFor({stored}, stored)),
                                              hydrator.hydrate(requestFor({stored}, stored))));

    EXPECT_EQ(pages.server.requestCount(), 1);
    EXPECT_EQ(first.sources, second.sources);
    EXPECT_EQ(first.sources.first().title, QStringLiteral("Once"));
}

TEST_F(SmartSourceHydratorTest, SourceRemovedDuringItsFetchIsNotStoredAgain)
{
    const SmartSource stored = storedPlaceholder(HttpReply::html("<title>Gone</title>").after(50ms));
    // QCoro tasks start running when called, so the fetch is already waiting on the 50 ms reply
    // when the source is removed on the next line.
    QCoro::Task<SmartFillRequest> running = hydrator.hydrate(requestFor({stored}, std::nullopt));
    store.remove(stored.id);

    const SmartFillRequest result = QCoro::waitFor(std::move(running));

    EXPECT_EQ(store.source(stored.id), std::nullopt);
    // The caller still gets the fetched page under the old id; it is the store that must stay
    // without it.
    EXPECT_EQ(result.sources.first().id, stored.id);
    EXPECT_EQ(result.sources.first().title, QStringLiteral("Gone"));
}

} // namespace
