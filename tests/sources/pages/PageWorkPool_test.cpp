#include "sources/pages/PageWorkPool.h"

#include "sources/PageServer.h"
#include "support/QtTestPrinters.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace std::chrono_literals;
using testsupport::visibleSection;

namespace {

const QUrl address(QStringLiteral("https://example.com/page"));
const QByteArray html = QByteArrayLiteral("text/html; charset=utf-8");

// The reading, once it is answered (the event loop runs meanwhile), or none after a minute.
std::optional<PageReading> answer(const QFuture<PageReading>& reading)
{
    if (!testsupport::waitUntil([&] { return reading.isFinished(); }, 60s))
        return std::nullopt;
    return reading.result();
}

// The address space the process has mapped, in bytes.
qint64 addressSpaceBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// A page whose text is all hidden: the whole of it is parsed, however long.
QByteArray hiddenPage(int paragraphs)
{
    return "<html><body>" + QByteArray("<div hidden>x</div>").repeated(paragraphs) + "</body></html>";
}

TEST(PageWorkPoolTest, APageThatSpendsItsBudgetIsAbandonedWithTheReason)
{
    PageWorkPool pool({.threads = 1, .cpuBudget = 1ms});

    const std::optional<PageReading> reading = answer(pool.read(address, hiddenPage(100000), html, {}));

    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->page, std::nullopt);
    EXPECT_EQ(reading->abandoned, QStringLiteral("reading the page took more than 0.001 s of CPU time; it was abandoned"));
}

TEST(PageWorkPoolTest, APageThatWaitsTooLongForAThreadIsAbandoned)
{
    PageWorkPool pool({.threads = 1, .cpuBudget = 60s, .maxWait = 50ms, .watchInterval = 10ms});
    const QFuture<PageReading> long_ = pool.read(address, hiddenPage(800000), html, {});
    const QFuture<PageReading> waiting = pool.read(address, "<title>Short</title>", html, {});

    const std::optional<PageReading> second = answer(waiting);

    ASSERT_TRUE(second);
    EXPECT_EQ(second->abandoned, QStringLiteral("no thread was free to read the page for 0.05 s; it was abandoned"));
    EXPECT_FALSE(long_.isFinished());
    EXPECT_TRUE(pool.isBusy());
    const std::optional<PageReading> first = answer(long_);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->page);
}

// Every step of a page's reading stops once its budget is spent, those that render the values of its meta
// tags too: one tag named ten ways whose content is megabytes of markup is looked up for the title, the
// description and the commerce lines.
TEST(PageWorkPoolTest, NoStepOfAPageOutlastsItsBudget)
{
    PageWorkPool pool({.threads = 1, .cpuBudget = 1s, .watchInterval = 10ms});
    const QByteArray tenNames = R"(<meta name="og:title" name="twitter:title" name="description" name="og:description" )"
                                R"(name="twitter:description" name="og:site_name" name="application-name" )"
                                R"(name="product:price:amount" name="product:brand" name="product:availability" content=")";
    const QByteArray page = tenNames + QByteArray("<math><tr><mi><math><table>").repeated(600000) + "\">";

    const std::optional<PageReading> reading = answer(pool.read(address, page, html, {}));

    // Read, or abandoned with its reason; either way its thread is done at once, not after the step it
    // was in when the budget ran out.
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->page || !reading->abandoned.isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !pool.isBusy(); }, 2s));
}

// A page that cannot get the memory it needs is abandoned with the reason, and the program goes on
// reading pages: shown under a limit of the address space, in a process of its own.
TEST(PageWorkPoolDeathTest, AFailedAllocationEndsOnlyThatPage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own allocator ends the process once the address space runs out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto readUnderALimit = [] {
        PageWorkPool pool({.threads = 1});
        const std::optional<PageReading> warm = answer(pool.read(address, "<title>Warm</title>", html, {}));
        const QByteArray large = "<title>Large</title>" + QByteArray("<p>paragraph ").repeated(1500000);
        rlimit saved{};
        ::getrlimit(RLIMIT_AS, &saved);
        rlimit low = saved;
        low.rlim_cur = rlim_t(addressSpaceBytes() + 24 * 1024 * 1024);
        ::setrlimit(RLIMIT_AS, &low);
        const std::optional<PageReading> refused = answer(pool.read(address, large, html, {}));
        ::setrlimit(RLIMIT_AS, &saved);
        const std::optional<PageReading> later = answer(pool.read(address, "<title>Later</title>", html, {}));
        const bool ok = warm && warm->page && refused && !refused->page
            && refused->abandoned == QStringLiteral("there was not enough memory to read the page; it was abandoned")
            && later && later->page && later->page->source.title == QStringLiteral("Later");
        std::fprintf(stderr, "%s\n", refused ? qPrintable(refused->abandoned) : "no answer");
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(readUnderALimit(), testing::ExitedWithCode(0), "not enough memory");
}

// Qt draws some images on its global pool and waits for it: pages must never fill that pool.
TEST(PageWorkPoolTest, PagesAreReadWhileQtsGlobalPoolIsBusy)
{
    QThreadPool& global = *QThreadPool::globalInstance();
    const int threads = global.maxThreadCount();
    global.setMaxThreadCount(1);
    QSemaphore release;
    global.start([&release] { release.acquire(); });
    PageWorkPool pool({});

    const std::optional<PageReading> reading = answer(pool.read(address, "<title>Kettle</title>", html, {}));

    release.release();
    global.waitForDone();
    global.setMaxThreadCount(threads);
    ASSERT_TRUE(reading);
    ASSERT_TRUE(reading->page);
    EXPECT_EQ(reading->page->source.title, QStringLiteral("Kettle"));
}

// Shapes that made a careless reader take minutes on a few hundred kilobytes; each is read whole
// within the program's budget.
TEST(PageWorkPoolTest, HostilePagesAreReadWithinTheBudget)
{
    const qsizetype size = 256 * 1024;
    const auto repeated = [size](const QByteArray& start, const QByteArray& piece, const QByteArray& end) {
        return start + piece.repeated((size - start.size() - end.size()) / piece.size()) + end;
    };
    QByteArray manyAttributes = "<title>attributes</title><div";
    for (int i = 0; manyAttributes.size() < size; ++i)
        manyAttributes += " a" + QByteArray::number(i);
    const struct {
        const char* name;
        QByteArray page;
        QString title;
        QString visibleEnd;
    } shapes[] = {
        {"unclosed meta tags", repeated("<title>meta</title>", "<meta ", ""), "meta", {}},
        {"unclosed divs", repeated("<title>divs</title><body>", "<div>", "end"), "divs", "end"},
        {"nested divs", repeated("<title>nested</title><body>", "<div>", "") + "end" + QByteArray("</div>").repeated(1000),
         "nested", "end"},
        {"many attributes in one tag", manyAttributes + ">end</div>", "attributes", "end"},
        {"formatting closed by blocks", repeated("<title>formatting</title><body>", "<div><b></div>x", ""), "formatting",
         {}},
        {"unclosed JSON-LD scripts", repeated("<title>scripts</title>", R"(<script type="application/ld+json">{"a":1})", ""),
         "scripts", {}},
    };
    PageWorkPool pool({});
    for (const auto& shape : shapes) {
        const std::optional<PageReading> reading = answer(pool.read(address, shape.page, html, {}));
        ASSERT_TRUE(reading) << shape.name;
        EXPECT_EQ(reading->abandoned, QString()) << shape.name;
        ASSERT_TRUE(reading->page) << shape.name;
        EXPECT_EQ(reading->page->source.title, shape.title) << shape.name;
        EXPECT_TRUE(visibleSection(reading->page->source.rawText).endsWith(shape.visibleEnd)) << shape.name;
    }
}

} // namespace
