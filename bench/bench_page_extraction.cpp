// Figures for making a web page into a URL source: each extraction stage on large pages (the biggest HTML
// files of the documentation on this machine and a 5 MB synthetic shop page with many JSON-LD blocks),
// the whole extraction of hostile pages (shapes that make a careless reader slow: unclosed or deeply
// nested tags, long attributes, many scripts; 1 MB each, or VENDRIGAL_HOSTILE_PAGE_KB), then whole
// fetches from a local server with the longest stall of the main event loop meanwhile, beside the
// longest stall of an idle loop (the machine's load alone).
#include "platform/runtime/Log.h"
#include "platform/runtime/DescriptorBudget.h"
#include "platform/fake/FakePlatform.h"
#include "sources/pages/HTMLText.h"
#include "sources/pages/PageDecoder.h"
#include "sources/pages/PageExtractor.h"
#include "sources/pages/PageMarkup.h"
#include "sources/pages/PageWorkPool.h"
#include "sources/pages/StructuredData.h"
#include "sources/pages/URLContentFetcher.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <functional>
#include <memory>

namespace {

// Builds large and hostile pages as plain bytes and times the page extraction code on them in
// three ways. The Google Benchmark part registers a lambda per stage or page that keeps the
// prepared input alive, and runs them all later. Next come an idle run and real fetches on the
// main event loop, both timed by the gaps between timer ticks. Last, the program starts itself
// once per hostile shape, so that peak memory and crashes belong to one page. Parent and child
// agree on a shape by its index in the list, which both build the same way.
struct Page {
    QString name;
    QByteArray bytes;
};

// The largest .html files below /usr/share/doc.
QList<Page> documentationPages(int count)
{
    // All matches are gathered before sorting, since the largest file may turn up last. With no
    // such folder or fewer matches than asked for, the list is just shorter.
    QList<QFileInfo> files;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QFileInfo(it.next()));
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.size() > b.size(); });
    QList<Page> pages;
    for (const QFileInfo& info : files.mid(0, count)) {
        QFile file(info.filePath());
        // A file that can't be opened is left out, so fewer than `count` pages may come back. The
        // 15 characters cut from the name are the length of "/usr/share/doc/".
        if (file.open(QIODevice::ReadOnly))
            pages.append({info.filePath().mid(15), file.readAll()});
    }
    return pages;
}

// About 5 MB: a shop's listing with a JSON-LD Product per item (offers, rating, eight reviews) and the
// items' cards in the body.
QByteArray shopPage()
{
    QByteArray head = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Kitchen &amp; Home | Shop</title>
<meta property="og:site_name" content="Shop"><meta property="og:title" content="Kitchen &amp; Home">
<meta name="description" content="Everything for the kitchen.">
<meta property="product:price:currency" content="EUR">
)";
    QByteArray body = "</head><body><header><nav><a href=\"/\">Home</a></nav></header><main>";
    // The size is tested before each item and covers both halves, because every item adds a script
    // to the head and a card to the body. The page therefore passes 5 MB by less than one item
    // plus the closing tags.
    for (int item = 0; head.size() + body.size() < 5 * 1024 * 1024; ++item) {
        const QByteArray n = QByteArray::number(item);
        QByteArray reviews;
        // The comma goes before each review but the first, which keeps the joined array valid
        // JSON. Ratings run 1 to 5 and then 1 to 3 over the eight reviews.
        for (int r = 0; r < 8; ++r)
            reviews += (r ? "," : "") + QByteArray(R"({"@type":"Review","reviewBody":"Review )") + QByteArray::number(r)
                + " of item " + n + R"(: sturdy &amp; quick, would buy again.","reviewRating":{"ratingValue":)"
                + QByteArray::number(r % 5 + 1) + "}}";
        // The figures derive from the item number, so every run builds the same page. Item 85
        // costs 20 + 85 % 80 = 25.00, is rated 4.5 and has 85 reviews; its card in the body
        // repeats the same price.
        head += R"(<script type="application/ld+json">{"@context":"https://schema.org","@type":"Product","name":"Kettle )"
            + n + R"(","sku":"K-)" + n + R"(","brand":{"@type":"Brand","name":"Acme"},"description":"Copper kettle number )"
            + n + R"(, 1.5 litres.","offers":{"@type":"Offer","price":")" + QByteArray::number(20 + item % 80)
            + R"(.00","priceCurrency":"EUR","availability":"https://schema.org/InStock","seller":{"@type":"Organization","name":"Shop"}},"aggregateRating":{"@type":"AggregateRating","ratingValue":4.)"
            + QByteArray::number(item % 10) + R"(,"reviewCount":)" + QByteArray::number(item % 300)
            + R"(},"review":[)" + reviews + "]}</script>\n";
        body += "<div class=\"card\"><h2>Kettle " + n + "</h2><p>Copper kettle number " + n
            + ", 1.5 litres.</p><span class=\"price\">&euro;" + QByteArray::number(20 + item % 80)
            + ".00</span><ul><li>In stock</li><li>Ships tomorrow</li></ul></div>\n";
    }
    return head + body + "</main></body></html>";
}

// The piece repeated until the page has the size, between a start and an end.
QByteArray repeated(const QByteArray& start, const QByteArray& piece, const QByteArray& end, qsizetype size)
{
    // Rounds down, so the page stays within `size` unless not even one piece fits; one piece is
    // used regardless. For "<div>" between "<body>" and "text" at 1,048,576 bytes: (1,048,576 - 6
    // - 4) / 5 = 209,713 pieces, 1,048,575 bytes in all. The piece must not be empty, as its size
    // is the divisor.
    const qsizetype count = std::max<qsizetype>(1, (size - start.size() - end.size()) / piece.size());
    return start + piece.repeated(count) + end;
}

// A hostile shape: the page of about this many bytes.
struct HostileShape {
    const char* name;
    std::function<QByteArray(qsizetype)> page;
};

// The position of a shape in this list is its identity: measureHostilePagesAlone passes the index
// to a child process, which looks it up in its own copy. The list must therefore not depend on
// anything that differs between the two processes.
QList<HostileShape> hostileShapes()
{
    const auto shape = [](const char* name, QByteArray start, QByteArray piece, QByteArray end) {
        // Captures by value, since the parameters are gone by the time the page is asked for. The
        // name is kept as a bare pointer, so it has to be a string literal. The list holds just
        // the short pieces; a page takes up memory once its function is called, which lets a child
        // build the list and render a single shape.
        return HostileShape{name, [=](qsizetype size) { return repeated(start, piece, end, size); }};
    };
    // One meta tag named ten ways whose content runs on: every look-up of a title, description and
    // commerce tag renders it.
    const QByteArray tenNames = R"(<meta name="og:title" name="twitter:title" name="description" name="og:description" )"
                                R"(name="twitter:description" name="og:site_name" name="application-name" )"
                                R"(name="product:price:amount" name="product:brand" name="product:availability" content=")";
    return {
        shape("unclosed meta tags", "<title>meta</title>", "<meta ", ""),
        shape("meta tags without content", "<title>meta</title>", R"(<meta name="og:title" x="y">)", ""),
        shape("unclosed divs", "<body>", "<div>", "text"),
        {"nested divs, closed",
         [](qsizetype size) { return repeated("<body>", "<div>", "", size / 2) + "text" + repeated("", "</div>", "", size / 2); }},
        shape("unclosed inline elements", "<body>", "<span>", "text"),
        {"one long attribute", [](qsizetype size) { return "<div title=\"" + QByteArray(size, 'a') + "\">text</div>"; }},
        {"many attributes in one tag",
         [](qsizetype size) {
             QByteArray tag = "<div";
             // The numbered names a0, a1, a2 and so on are all different, so a parser can't
             // shorten the work by dropping repeated attributes.
             for (int i = 0; tag.size() < size; ++i)
                 tag += " a" + QByteArray::number(i);
             return tag + ">text</div>";
         }},
        shape("many scripts", "<body>", "<script>var a = '<p>';</script>", "text"),
        shape("unclosed script tags", "<body>", "<script ", ""),
        shape("unclosed JSON-LD scripts", "<head>", R"(<script type="application/ld+json">{"name":"x"})", ""),
        shape("many JSON-LD scripts", "<head>",
              R"(<script type="application/ld+json">{"@type":"Product","name":"<b>Kettle</b> &amp; pot"}</script>)", ""),
        shape("one JSON-LD script of many objects", R"(<script type="application/ld+json">[)", R"({"name":"x"},)", "{}]</script>"),
        shape("one JSON-LD script of many marked-up names", R"(<script type="application/ld+json">[)",
              R"({"name":"<b>Kettle</b>"},)", "{}]</script>"),
        shape("unclosed title tags", "", "<title>", ""),
        shape("unclosed comments", "<body>", "<!-- a -- b -", ""),
        shape("lone less-than signs", "<body>", "<a ", ""),
        shape("formatting closed by blocks", "<body>", "<div><b></div>x", ""),
        shape("formatting across tables", "<body>", "<b><table><td></b>", ""),
        shape("nested tables", "<body>", "<table><tr><td>", "x"),
        {"unmatched end tags under deep nesting",
         [](qsizetype size) { return repeated("<body>" + QByteArray("<span>").repeated(300), "</x>", "text", size); }},
        shape("formatting elements opened again", "<body>", "<div><b><i><u><s><em><tt></div>x", ""),
        shape("empty list items", "<body><ul>", "<li>", "</ul>"),
        shape("tag soup", "<body>", "<rt><br><li><b><td><table><svg><p><option><select><x-a></b></td>", ""),
        shape("unclosed list items", "<body><ul>", "<li>item", "</ul>"),
        shape("unclosed paragraphs", "<body>", "<p>para", ""),
        shape("MathML tables", "<body>", "<math><tr><mi><math><table>", ""),
        shape("a meta tag named ten ways over MathML tables", tenNames, "<math><tr><mi><math><table>", "\">"),
        shape("paragraph end tags", "<body>", "</p>", ""),
        shape("line break end tags", "<body>", "</br>", ""),
        shape("xmp elements", "<body>", "<xmp>x</xmp>", ""),
        shape("text areas", "<body>", "<textarea>x</textarea>", ""),
        shape("inline frames", "<body>", "<iframe>x</iframe>", ""),
        shape("long meta content", R"(<meta name="description" content=")", "word ", R"(">)"),
        shape("long title", "<title>", "word ", "</title>"),
        shape("many meta tags", "<head>", R"(<meta name="a" content="b">)", ""),
    };
}

QList<Page> hostilePages()
{
    // An unset, zero, negative or non-numeric variable gives the default of 1 MB. A value of 256
    // gives pages of about 262,144 bytes.
    const qsizetype size = qEnvironmentVariableIntValue("VENDRIGAL_HOSTILE_PAGE_KB") > 0
        ? qEnvironmentVariableIntValue("VENDRIGAL_HOSTILE_PAGE_KB") * 1024
        : 1024 * 1024;
    QList<Page> pages;
    for (const HostileShape& shape : hostileShapes())
        pages.append({QStringLiteral("hostile: ") + QString::fromLatin1(shape.name), shape.page(size)});
    return pages;
}

QList<Page>& pages()
{
    // Built on the first call and kept, so the benchmarks and the later fetches use the same
    // bytes. The two hostile modes of main return before calling this and so skip the search
    // through the documentation.
    static QList<Page> all = [] {
        QList<Page> list = documentationPages(3);
        list.append({QStringLiteral("synthetic shop page"), shopPage()});
        return list;
    }();
    return all;
}

// The address and content type given to every page that is read without a fetch. Documentation
// files are declared UTF-8 too, whatever encoding they were written in.
const QUrl address(QStringLiteral("https://shop.example.com/kitchen"));
const QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");

void registerStages(const Page& page)
{
    const std::string label = " / " + page.name.toStdString() + " (" + std::to_string(page.bytes.size() / 1024) + " KB)";
    const QByteArray bytes = page.bytes;
    // Decoding and indexing are done once here, outside the timed loops, so that the later stages
    // are charged for their own work alone. The lambdas run long after this function has returned,
    // hence the shared pointers. `html` stays alive through the index and visible text lambdas,
    // which matters to `markup` if it refers to the text rather than copying it.
    const auto html = std::make_shared<QByteArray>(PageDecoder::decodeHTML(bytes, contentType)->toUtf8());
    const auto markup = std::make_shared<PageMarkup>(*html, WorkBudget::unlimited());
    benchmark::RegisterBenchmark(("decode" + label).c_str(), [bytes](benchmark::State& state) {
        // DoNotOptimize keeps the compiler from dropping a call whose result nobody reads.
        for (auto _ : state)
            benchmark::DoNotOptimize(PageDecoder::decodeHTML(bytes, contentType));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("meta tag index" + label).c_str(), [html](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(PageMarkup(*html, WorkBudget::unlimited()));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("title and description" + label).c_str(), [markup](benchmark::State& state) {
        for (auto _ : state) {
            // Both look-ups run in each iteration, so the figure is their sum.
            benchmark::DoNotOptimize(PageExtractor::title(*markup, address));
            benchmark::DoNotOptimize(PageExtractor::description(*markup));
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("structured data" + label).c_str(), [markup](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(StructuredData::extract(*markup, WorkBudget::unlimited()));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("visible text" + label).c_str(), [html](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(PageExtractor::visibleText(*html, false, WorkBudget::unlimited()));
    })->Unit(benchmark::kMillisecond);
    // Starts from the raw bytes, so decoding and indexing count again here. The budget is
    // unlimited, whereas the fetches and readAlone go through a PageWorkPool with its default
    // options.
    benchmark::RegisterBenchmark(("whole extraction" + label).c_str(), [bytes](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(PageExtractor::extract(address, bytes, contentType, QDateTime::currentDateTimeUtc(), WorkBudget::unlimited()));
    })->Unit(benchmark::kMillisecond);
}

// Answers every connection with the page, on its own thread.
class PageServer : public QObject {
public:
    explicit PageServer(QByteArray page)
        : response_("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(page.size()) + "\r\n\r\n" + page)
    {
        // The order matters. The blocking call runs listen() on the server's thread and returns
        // when it is done; without a running thread it would wait forever, and without the move it
        // would target the calling thread and deadlock. Because it blocks, port_ is set before the
        // constructor returns and url() can read it from the main thread without a lock.
        thread_.start();
        moveToThread(&thread_);
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~PageServer()
    {
        // The server and its sockets belong to the other thread and have to be destroyed there.
        // This must come before quit(), since a call queued to a finished event loop would never
        // run and the wait for it would never end.
        QMetaObject::invokeMethod(this, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(port_)); }

private:
    void listen()
    {
        // Created here rather than in the constructor so that it belongs to the server's thread.
        server_ = std::make_unique<QTcpServer>();
        // No port is given, so the system picks a free one; it is known only after listening has
        // begun.
        server_->listen(QHostAddress::LocalHost);
        port_ = server_->serverPort();
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
            QTcpSocket* socket = server_->nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(response_);
                // Closes after the pending bytes have been sent, so the whole page still goes out.
                socket->disconnectFromHost();
            });
            // Frees each socket once it has closed instead of keeping it until the server goes. It
            // has to be deferred because the signal comes from the socket itself.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    QByteArray response_;
    QThread thread_;
    std::unique_ptr<QTcpServer> server_;
    quint16 port_ = 0;
};

// The longest gap between the ticks of a 1 ms timer on the main thread while `work` runs, in ms.
template <typename Work>
double longestStallDuring(Work work)
{
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    // The default coarse timer may shift its ticks to save wake-ups, which would blur gaps of a
    // few milliseconds.
    ticker.setTimerType(Qt::PreciseTimer);
    // A tick arrives only when the loop is free, so a blocked loop shows as a late tick. Ticks at
    // 1, 2, 14 and 15 ms give 12 ms. A loop that never blocks still shows about 1 ms, the timer's
    // own interval.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start(1);
    // `work` has to run the event loop itself; otherwise no tick is delivered and the result is 0.
    work();
    return longestGap / 1e6;
}

// Runs the event loop for the time, doing nothing else: what the machine's load alone costs the loop.
void measureIdleLoop(std::chrono::milliseconds duration)
{
    // Uses the same ticker as the fetches, so the two figures compare directly: a fetch stall
    // close to this one is no more than the machine's own noise.
    const double stall = longestStallDuring([duration] {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < duration.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    });
    std::printf("idle main loop for %lld ms: longest stall %6.2f ms\n", qint64(duration.count()), stall);
}

// Fetches the page from a local server a few times; prints the slowest fetch and the longest stall of the
// main event loop while fetches ran.
void measureFetches(const Page& page, int times)
{
    // One server, descriptor budget and pool serve all the runs. They outlive every fetch that
    // refers to them, because each run waits until its fetch is done.
    PageServer server(page.bytes);
    platform::DescriptorBudget descriptors;
    PageWorkPool pages{PageWorkPool::Options{}};
    double slowest = 0;
    double longestStall = 0;
    bool fetched = true;
    for (int run = 0; run < times; ++run) {
        QElapsedTimer clock;
        clock.start();
        longestStall = std::max(longestStall, longestStallDuring([&] {
            bool done = false;
            // The captures live in the lambda object and not in the coroutine's frame, so `fetch`
            // must stay in scope until the coroutine has ended; the loop below ensures that. The
            // task starts at the call and goes on after its returned handle is dropped, which is
            // why completion is reported through `done`.
            const auto fetch = [&]() -> QCoro::Task<> {
                const std::optional<SmartSource> source = co_await URLContentFetcher::fetchSmartSource(server.url(), descriptors, pages);
                // One run without a source marks the whole row, even if later runs succeed.
                fetched = fetched && source.has_value();
                done = true;
            };
            fetch();
            // The 1 ms ticker also wakes this wait, so `done` is noticed soon after it is set.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }));
        slowest = std::max(slowest, clock.nsecsElapsed() / 1e6);
    }
    std::printf("fetch %-45s x%d: slowest %7.1f ms, longest main loop stall %6.2f ms%s\n",
                (page.name + QStringLiteral(" (%1 KB)").arg(page.bytes.size() / 1024)).toUtf8().constData(), times,
                slowest, longestStall, fetched ? "" : "  (no source)");
}

// A figure of /proc/self/status in KB ("VmRSS:", "VmHWM:").
qint64 residentKB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   123456 kB" loses its field name and outer blanks, and the first
        // word gives 123456. A missing field or an unreadable file gives 0.
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Reads the page on a page work pool of the program's options and prints what reading it cost: the time
// until the reading was answered, the CPU time of the process until its page thread was done, and the
// growth of its peak resident memory over what it held with the downloaded page. Run in a process of
// its own for each page.
void readAlone(const HostileShape& shape, qsizetype size)
{
    const QByteArray bytes = shape.page(size);
    // The peak resident memory starts again from what the process holds now.
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // Read after the page is built and the peak is reset, so the page itself is part of the
    // baseline. Where the reset isn't possible, an earlier, higher peak may be counted as growth.
    const qint64 before = residentKB("VmRSS:");
    rusage start{};
    ::getrusage(RUSAGE_SELF, &start);
    // Started before the pool is made, so setting up the pool counts towards the answer time.
    QElapsedTimer clock;
    clock.start();
    PageWorkPool pool(PageWorkPool::Options{});
    const QFuture<PageReading> reading = pool.read(address, bytes, contentType, QDateTime::currentDateTimeUtc());
    // The pool's watch wakes the loop.
    while (!reading.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double answered = double(clock.elapsed()) / 1000.0;
    // The answer can come while the pool is still at work, so the CPU time is taken only after it
    // has gone idle. No events are handled in this loop, so isBusy() has to turn false without
    // them.
    while (pool.isBusy())
        QThread::msleep(10);
    rusage end{};
    ::getrusage(RUSAGE_SELF, &end);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    // User plus system time of all the process's threads, so it can be higher than the time until
    // the answer.
    const double cpu = seconds(end.ru_utime) + seconds(end.ru_stime) - seconds(start.ru_utime) - seconds(start.ru_stime);
    const PageReading result = reading.result();
    // Without a page, the row shows the text the reading gave for being abandoned.
    const QByteArray outcome = result.page ? "read, " + QByteArray::number(result.page->rawTextCharacters) + " characters"
                                           : result.abandoned.toUtf8();
    // The growth is in whole megabytes, rounded towards zero: 2,500 KB prints as 2.
    std::printf("%-52s answered %6.2f s, CPU %6.2f s, peak memory +%4lld MB: %s\n", shape.name, answered, cpu,
                (residentKB("VmHWM:") - before) / 1024, outcome.constData());
}

// Each hostile shape at the largest size a fetch downloads (or VENDRIGAL_HOSTILE_ALONE_KB), each read in a
// process of its own.
void measureHostilePagesAlone()
{
    const qsizetype size = qEnvironmentVariableIntValue("VENDRIGAL_HOSTILE_ALONE_KB") > 0
        ? qEnvironmentVariableIntValue("VENDRIGAL_HOSTILE_ALONE_KB") * 1024
        : PageFetchLimits{}.maxBodyBytes;
    std::printf("hostile pages of %lld KB, each read alone:\n", qint64(size / 1024));
    // The children write to the same output directly. Anything still in this process's buffer
    // would appear after their rows when the output goes to a file or pipe, hence this flush and
    // the one after each row.
    std::fflush(stdout);
    const QList<HostileShape> shapes = hostileShapes();
    for (int i = 0; i < shapes.size(); ++i) {
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same program with the shape's index and the size in bytes, not KB.
        reader.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hostile-one"), QString::number(i), QString::number(size)});
        // No time limit: a slow shape is a result to be shown.
        reader.waitForFinished(-1);
        // A child that dies may not have printed its row, so the parent prints one in its place
        // and goes on to the next shape.
        if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
            std::printf("%-52s the reader died (%s)\n", shapes[i].name,
                        reader.exitStatus() == QProcess::CrashExit ? "crashed" : "failed");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::fake::FakePlatform().install();
    // Drops the log lines, which would otherwise mix with the printed tables.
    platform::Log::setSink([](const QString&) {});
    // --hostile-alone: only the table of hostile pages read alone; --hostile-one N SIZE: one row of it.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--hostile-alone"))) {
        measureHostilePagesAlone();
        return 0;
    }
    // The four arguments are the program, the flag, the index and the size in bytes. The index
    // must lie within the list of shapes.
    if (arguments.size() == 4 && arguments[1] == QStringLiteral("--hostile-one")) {
        readAlone(hostileShapes().at(arguments[2].toInt()), arguments[3].toLongLong());
        return 0;
    }
    for (const Page& page : pages())
        registerStages(page);
    // Hostile pages get the whole extraction alone, not the single stages. Each lambda shares its
    // page's bytes, so all these pages stay in memory while the benchmarks run.
    for (const Page& page : hostilePages()) {
        const std::string label = page.name.toStdString() + " (" + std::to_string(page.bytes.size() / 1024) + " KB)";
        const QByteArray bytes = page.bytes;
        benchmark::RegisterBenchmark(("whole extraction / " + label).c_str(), [bytes](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(PageExtractor::extract(address, bytes, contentType, QDateTime::currentDateTimeUtc(), WorkBudget::unlimited()));
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // From here on the measurements run whatever benchmark filter was given on the command line.
    // The idle loop comes first as the baseline for the fetches.
    measureIdleLoop(std::chrono::milliseconds(2000));
    for (const Page& page : pages())
        measureFetches(page, 5);
    measureHostilePagesAlone();
    return 0;
}
