// Load on the local bridge: 16 client threads, each sending one request per connection (the bridge
// closes every connection after its answer), for /health and for a 2 KB context POST. Prints requests
// per second and latency percentiles. Then /health once every 100 ms for 14 s while 200 clients hold
// connections without a word and one more sends a byte every 5 s. Log lines are dropped so the figures
// measure the bridge itself.
//   build/bench/bench_bridge [seconds-per-run]
//   build/bench/bench_bridge --serve PORT     (only hosts the bridge, for an outside load tool such as wrk)
#include "platform/runtime/Log.h"
#include "platform/runtime/DescriptorBudget.h"
#include "platform/Platform.h"
#include "platform/runtime/SystemClock.h"
#include "smartfill/bridge/BridgeRequestHandler.h"
#include "smartfill/bridge/LocalBridgeServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Serves both as one client thread's tally and as the merged total. Only successful round trips
// leave a latency; the others are just counted. The CPU time is set on the merged total alone,
// since it belongs to the bridge and not to a client.
struct RunResult {
    std::vector<double> latenciesMs;
    long failures = 0;
    double bridgeCpuSeconds = 0;
};

// CPU time (user + system) the bridge thread has used so far, read from /proc by its thread name.
double bridgeThreadCpuSeconds()
{
    // Each entry here is one thread of this process. The kernel cuts thread names to 15
    // characters, so only a prefix is compared, and the first thread that matches is taken.
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("com.vendrigal"))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the cut, index 0 holds field 3, so field 14 is at index 11 and field 15 at index
        // 12. The sum is in clock ticks: with 100 ticks a second, 250 ticks give 2.5 s.
        return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return 0;
}

// One request on a new connection; true when a complete 2xx answer came back.
bool roundTrip(quint16 port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // send may take only part of the request, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
    // that would end the benchmark. A result of -1 is clamped to 0 before it is added to the
    // unsigned count.
    for (size_t sent = 0; ok && sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        sent += size_t(std::max<ssize_t>(n, 0));
    }
    std::string answer;
    char buffer[4096];
    // The end of the answer is the bridge closing the connection; no Content-Length is looked at.
    // A server that kept the connection open would leave this thread waiting in recv.
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    return ok && answer.rfind("HTTP/1.1 2", 0) == 0;
}

// A connected socket, or -1.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket() itself failed, this is skipped and its -1 is returned below.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A closed loop: each thread starts its next request only when the last one has ended, so at most
// `connections` requests are under way at once.
RunResult run(quint16 port, const std::string& request, int connections, std::chrono::seconds duration)
{
    // The thread's CPU counter runs from its start, so a run's share is the difference between two
    // readings.
    const double cpuBefore = bridgeThreadCpuSeconds();
    // Sized before the threads start and never resized, so each thread can keep a reference to its
    // own element and write to it without a lock.
    std::vector<RunResult> perThread(static_cast<size_t>(connections));
    std::vector<std::thread> threads;
    const auto end = Clock::now() + duration;
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            RunResult& result = perThread[size_t(i)];
            // The time is checked only between requests; one begun just before the end is still
            // finished and counted.
            while (Clock::now() < end) {
                const auto start = Clock::now();
                if (roundTrip(port, request))
                    result.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                else
                    ++result.failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    RunResult total;
    for (const auto& result : perThread) {
        total.latenciesMs.insert(total.latenciesMs.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        total.failures += result.failures;
    }
    // percentile() and the maximum taken with back() in report() both need ascending order.
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    total.bridgeCpuSeconds = bridgeThreadCpuSeconds() - cpuBefore;
    return total;
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    // The index is the rank rounded down: for 5 values, p50 gives 2.5 and so index 2, the middle
    // one. p100 would give 5, past the end, and is held to index 4.
    return sorted[std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())))];
}

void report(const char* name, const RunResult& result, std::chrono::seconds duration)
{
    // Rates and CPU per request are reckoned on successful requests: 80000 of them in 5 s are
    // 16000 req/s, and 2 s of bridge CPU over them is 25 us each.
    const double requests = double(result.latenciesMs.size());
    std::printf("%-18s %8.0f req/s   p50 %6.3f ms   p99 %6.3f ms   max %8.3f ms   failures %ld   "
                "bridge thread %5.1f us CPU/request\n",
                name, requests / double(duration.count()), percentile(result.latenciesMs, 50),
                percentile(result.latenciesMs, 99), result.latenciesMs.empty() ? 0.0 : result.latenciesMs.back(),
                result.failures, requests > 0 ? result.bridgeCpuSeconds * 1e6 / requests : 0.0);
}

// /health every 100 ms for 14 s while idle clients and a trickling one hold connections.
void runUnderSiege(quint16 port, const std::string& health)
{
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(connectTo(port));
    const int trickler = connectTo(port);
    const auto start = Clock::now();
    std::atomic<double> trickleCutAfter{0};
    std::thread trickle([&] {
        // The header is never finished with a blank line. At one byte every 5 s only three bytes
        // go out (at about 0, 5 and 10 s) before the 14 s are over.
        const std::string request = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(100, 'a');
        for (size_t sent = 0; sent < request.size() && Clock::now() - start < std::chrono::seconds(14); ++sent) {
            ::send(trickler, request.data() + sent, 1, MSG_NOSIGNAL);
            // Waits 5 s for the next byte, or for the bridge to close the connection.
            pollfd watch{trickler, POLLIN, 0};
            char byte;
            // Readable can mean data or a close. recv tells them apart: 0 or an error means the
            // connection is gone, while a byte of data lets the loop go on.
            if (::poll(&watch, 1, 5000) > 0 && ::recv(trickler, &byte, 1, MSG_DONTWAIT) <= 0) {
                trickleCutAfter = std::chrono::duration<double>(Clock::now() - start).count();
                return;
            }
        }
    });
    RunResult result;
    while (Clock::now() - start < std::chrono::seconds(14)) {
        const auto begin = Clock::now();
        if (roundTrip(port, health))
            result.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        else
            ++result.failures;
        // The pause comes on top of the round trip, so 14 s give at most about 140 samples.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Joined before the cut time is read and the socket closed, as the thread uses both. If never
    // cut, it ends about a second after the loop above, when its last 5 s wait runs out.
    trickle.join();
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    std::printf("%-18s %8zu answers  p50 %6.3f ms   max %8.3f ms   failures %ld   trickle cut after %.1f s "
                "(0: never)\n",
                "GET /health, siege", result.latenciesMs.size(), percentile(result.latenciesMs, 50),
                result.latenciesMs.empty() ? 0.0 : result.latenciesMs.back(), result.failures, trickleCutAfter.load());
    for (int fd : idle)
        ::close(fd);
    ::close(trickler);
}

std::string contextBody(size_t size)
{
    std::string body = R"({"app":"Google Sheets","activeCell":"B4","activeRow":4,"activeColumn":2,"fieldName":"Email",)"
                       R"("neighboringHeaders":["Name","Email","Phone"],"columnExamples":[)";
    // 16 is the length of one `"example-value",` element. With the 25 characters added below, the
    // body ends 9 to 24 bytes over `size`: between 2057 and 2072 for 2048.
    while (body.size() + 16 < size)
        body += R"("example-value",)";
    // The last element has no comma after it, which keeps the array valid JSON.
    body += R"("x"],"bridgeVersion":"1"})";
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Platform platform;
    platform.clock = std::make_shared<platform::SystemClock>();
    platform::Platform::install(platform);
    platform::Log::setSink([](const QString&) {});

    const bool serveOnly = argc > 2 && std::string(argv[1]) == "--serve";
    // Text that is not a number reads as 0 and is raised to 1 s, so the rates are never divided by
    // zero.
    const std::chrono::seconds duration(argc > 1 && !serveOnly ? std::max(1, std::atoi(argv[1])) : 5);
    constexpr int connections = 16;

    LocalBridgeServer::Options options;
    options.port = serveOnly ? quint16(std::atoi(argv[2])) : 0;
    options.deliver = [](const GoogleSheetsContext&) {};
    platform::DescriptorBudget descriptors;
    LocalBridgeServer server(options, descriptors);
    server.start();
    if (serveOnly)
        return server.isRunning() ? app.exec() : 1;
    // Read only after start(), because a measuring run asks for port 0 and the requests below must
    // name the real port in their Host line.
    const quint16 port = server.port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

    const std::string health = "GET /health HTTP/1.1\r\n" + host + "\r\n";
    const std::string body = contextBody(2048);
    const std::string post = "POST /google-sheets/live-selection HTTP/1.1\r\n" + host
        + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    std::printf("bridge on 127.0.0.1:%u, %d connections, %lld s per run, one request per connection, %ld CPUs\n",
                port, connections, static_cast<long long>(duration.count()), sysconf(_SC_NPROCESSORS_ONLN));
    report("GET /health", run(port, health, connections, duration), duration);
    report("POST 2 KB context", run(port, post, connections, duration), duration);

    // The request handling alone, without sockets: parsing, routing, decoding and logging.
    const BridgeRequestHandler handler(port, options.maxRequestBytes, {}, [](const GoogleSheetsContext&) {},
                                       options.refusalLogInterval);
    // Converted once, outside the timed loop, so that the copy from std::string is not part of the
    // figure.
    const QByteArray postBytes = QByteArray::fromStdString(post);
    constexpr int rounds = 20000;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        BridgeRequestHandler::Request request{postBytes};
        (void)handler.respond(request);
    }
    std::printf("%-18s %8.1f us per request (handling only, no sockets)\n", "POST 2 KB context",
                std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds);
    std::printf("siege: 200 connections that send nothing, one that sends a byte every 5 s\n");
    runUnderSiege(port, health);
    server.stop();
    return 0;
}
