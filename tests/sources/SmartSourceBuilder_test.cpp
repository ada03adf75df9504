#include "sources/SmartSourceBuilder.h"

#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// A page server that knows one page, /found.
QCoro::Task<std::optional<SmartSource>> knownPage(QUrl url)
{
    // An empty result is how a reader reports a failed fetch, so any other path plays the part of
    // a page that cannot be loaded.
    if (url.path() != QStringLiteral("/found"))
        co_return std::nullopt;
    SmartSource page = SmartSourceBuilder::urlPlaceholder(url);
    page.title = QStringLiteral("The Found Page");
    page.rawText = QStringLiteral("What the found page says.");
    co_return page;
}

TEST(FetchPlaceholderContentTest, AFetchedPageFillsThePlaceholderAndAsksForItsTitle)
{
    struct Case {
        const char* address;
        QString rawText;
        bool titleAsked;
        QStringList log;
    };
    const Case cases[] = {
        {"https://example.com/found", "What the found page says.", true,
         {"[SmartSourceManager] updated URL Smart Source content: The Found Page"}},
        {"https://example.com/gone", "Source URL: https://example.com/gone\n\nURL content has not been fetched yet.",
         false, {"[Tag] Background URL fetch failed; placeholder URL source was kept."}},
    };
    testsupport::FakeEnvironment environment;
    testsupport::ScopedConfigDir config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        testsupport::LogCapture log;
        SmartSourceManager store;
        // Removes sources left from an earlier round, which would upset the size check below.
        store.clear();
        SmartSourceFetchCache fetchCache{knownPage};
        QList<QUuid> titleRequests;
        const SmartSource placeholder = SmartSourceBuilder::urlPlaceholder(QUrl(QString::fromLatin1(c.address)));
        ASSERT_TRUE(store.add(placeholder));
        // Drops messages from clearing and adding, so the comparison below sees just those of the
        // fetch.
        log.lines.clear();

        // waitFor runs the event loop until the task ends, so the store, cache and title list, all
        // passed by reference, outlive their use in this round.
        QCoro::waitFor(SmartSourceBuilder::fetchPlaceholderContent(
            {store, fetchCache, [&titleRequests](const QUuid& id) { titleRequests.append(id); }},
            QUrl(QString::fromLatin1(c.address)), placeholder.id, QStringLiteral("[Tag] ")));

        ASSERT_EQ(store.sources.size(), 1);
        // The page came from a separate urlPlaceholder call, but the stored source must keep the
        // placeholder's id, because the title request refers to it.
        EXPECT_EQ(store.sources.first().id, placeholder.id);
        EXPECT_EQ(store.sources.first().rawText, c.rawText);
        EXPECT_EQ(titleRequests, c.titleAsked ? QList<QUuid>{placeholder.id} : QList<QUuid>{});
        EXPECT_EQ(log.lines, c.log);
    }
}

TEST(StandaloneURLTest, OnlyOneWebAddressWithAShortLabelQualifies)
{
    struct Case {
        const char* text;
        std::optional<QString> url;
    };
    // Up to 11 characters may stand beside the address, counted without the outer spaces: "see
    // this:" has 9 and passes, "read this one" has 13 and does not. A second link rules the text
    // out however short it is. An address without a scheme gets http, and schemes other than http
    // and https are refused.
    const QList<Case> cases = {
        {"https://example.com", "https://example.com"},
        {"  http://example.com/a/b?c=d#e \n", "http://example.com/a/b?c=d#e"},
        {"HTTPS://Example.com/Path", "https://example.com/Path"},
        {"www.example.com", "http://www.example.com"},
        {"example.org/docs", "http://example.org/docs"},
        {"(https://example.com/x).", "https://example.com/x"},
        {"Docs: https://example.com", "https://example.com"},
        {"see this: https://example.com", "https://example.com"},      // 9 other characters
        {"read this one https://example.com", std::nullopt},           // 13 other characters
        {"abcdefghijk https://example.com", "https://example.com"},    // 11
        {"abcdefghijkl https://example.com", std::nullopt},            // 12
        {"https://example.com https://example.org", std::nullopt},
        {"https://example.com me@example.org", std::nullopt},           // an e-mail address is a link too
        {"example.com, example.org", std::nullopt},
        {"e.g. https://example.com", "https://example.com"},
        {"ftp://files.example.com/a.zip", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"someone@example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"http://", std::nullopt},
        {"just some words", std::nullopt},
        {"version 1.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = SmartSourceBuilder::standaloneURL(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.url.has_value());
        // The check above does not stop the test, so both values are tested before they are read.
        if (url && c.url)
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.url);
    }
}

} // namespace
