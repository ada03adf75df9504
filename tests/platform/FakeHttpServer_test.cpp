/*
 * Checks the scripted HTTP server used by other tests, from both sides of the connection. Most
 * tests give the server replies per method and path, fetch them through a QNetworkAccessManager,
 * and compare what the client saw with what the server recorded. send() starts a request and
 * finish() runs the event loop until it ends and collects the result; fetch() does both, while
 * tests that need requests in flight call them separately. The last two tests write raw bytes over
 * a blocking socket instead, with the server on its own thread, to check exact framing and the
 * handling of malformed input.
 */
#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;
using testsupport::HttpRequest;

namespace {

// The condition is tested before the deadline, so one that already holds succeeds without any
// event being processed. Otherwise events are handled in rounds of about 20 ms, which keeps the
// deadline check regular even when events keep coming.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// What a QNetworkAccessManager client saw of one exchange.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no status line arrived, because the missing attribute converts to 0; the tests
    // for hanging and dropped replies rely on this.
    int status = 0;
    QByteArray reason;
    QByteArray body;
    QByteArray contentType;
    QUrl finalUrl;
    // The values are running totals, not piece sizes: pieces of 4 bytes seen one by one give 4, 8,
    // 12.
    QList<qint64> progress; // bytes received at each readyRead
    std::chrono::milliseconds took{0};
};

class FakeHttpServerTest : public testing::Test {
protected:
    // Keeps a proxy configured on the machine from coming between the client and the loopback
    // server.
    FakeHttpServerTest() { network.setProxy(QNetworkProxy::NoProxy); }

    // Starts the request and returns without waiting. The caller owns the reply and normally hands
    // it to finish(). prepare runs last before sending, so it can add headers, a timeout or a
    // redirect policy.
    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                        const std::function<void(QNetworkRequest&)>& prepare = {})
    {
        QNetworkRequest request(server.url(path));
        if (prepare)
            prepare(request);
        return network.sendCustomRequest(request, method, body);
    }

    // Takes ownership of the reply and deletes it on return, so the pointer must not be used
    // afterwards. A timeout is reported as a test failure, but the fields are still filled from
    // whatever the reply holds by then.
    Fetched finish(QNetworkReply* reply, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_ptr<QNetworkReply> owned(reply);
        Fetched fetched;
        QElapsedTimer clock;
        // Time is counted from here, not from send(). For fetch() the two are nearly the same; a
        // reply that was in flight earlier shows a shorter time.
        clock.start();
        QObject::connect(reply, &QNetworkReply::readyRead, [&] {
            fetched.body += reply->readAll();
            fetched.progress.append(fetched.body.size());
        });
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }, timeout)) << "no reply in time";
        fetched.took = std::chrono::milliseconds(clock.elapsed());
        // Picks up bytes that no readyRead handler took, such as those of a reply that finished
        // while another one was being pumped. The guard avoids reading from a reply that an error
        // has closed.
        if (reply->isOpen())
            fetched.body += reply->readAll();
        fetched.error = reply->error();
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetched.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        fetched.contentType = reply->rawHeader("Content-Type");
        fetched.finalUrl = reply->url();
        return fetched;
    }

    Fetched fetch(const QByteArray& method, const QString& path, const QByteArray& body = {},
                  const std::function<void(QNetworkRequest&)>& prepare = {})
    {
        return finish(send(method, path, body, prepare));
    }

    // Declared before the network manager and so destroyed after it, which means that replies the
    // manager still owns go away while the server exists.
    FakeHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(FakeHttpServerTest, ListensOnAnEphemeralLoopbackPort)
{
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.url("/a?b=c"), QUrl(QString("http://127.0.0.1:%1/a?b=c").arg(server.port())));
    FakeHttpServer other;
    // Both servers are listening at the same time, so they cannot share a port.
    EXPECT_NE(other.port(), server.port());
}

TEST_F(FakeHttpServerTest, RepliesReachTheClientAsScripted)
{
    struct Case {
        const char* name;
        HttpReply reply;
        int status;
        QByteArray reason;
        QByteArray body;
        QByteArray contentType;
    };
    // Big enough that the body is unlikely to arrive in a single read, so partial writes and reads
    // have to be joined correctly.
    const QByteArray large(100000, 'x');
    // A reply made by withStatus carries no Content-Type, which the client sees as an empty value.
    // The chunked cases expect the same result as the plain ones, since the framing must not reach
    // the reader.
    const QList<Case> cases = {
        {"plain", HttpReply::ok("hello"), 200, "OK", "hello", "text/plain; charset=utf-8"},
        {"json", HttpReply::json(R"({"a":1})"), 200, "OK", R"({"a":1})", "application/json"},
        {"html charset", HttpReply::html("<p>é</p>", "iso-8859-1"), 200, "OK", "<p>é</p>",
         "text/html; charset=iso-8859-1"},
        {"error status", HttpReply::withStatus(503, "busy"), 503, "Service Unavailable", "busy", ""},
        {"own reason", [] { auto r = HttpReply::withStatus(429); r.reason = "Slow Down"; return r; }(), 429,
         "Slow Down", "", ""},
        {"empty body", HttpReply::withStatus(204), 204, "No Content", "", ""},
        {"chunked", HttpReply::ok("in chunks").sendChunked(), 200, "OK", "in chunks", "text/plain; charset=utf-8"},
        {"large", HttpReply::ok(large), 200, "OK", large, "text/plain; charset=utf-8"},
        {"large chunked", HttpReply::ok(large).sendChunked(), 200, "OK", large, "text/plain; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply set by the previous case, so all cases can share one route.
        server.setReply("GET", "/thing", c.reply);
        const Fetched fetched = fetch("GET", "/thing");
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.reason, c.reason);
        EXPECT_EQ(fetched.body, c.body);
        EXPECT_EQ(fetched.contentType, c.contentType);
    }
}

TEST_F(FakeHttpServerTest, RecordsEveryRequestInOrder)
{
    // The star matches any method, and a route without a query also matches a request that has
    // one, so this reply serves both the POST and the DELETE.
    server.setReply("*", "/api", HttpReply::ok());
    const auto before = std::chrono::steady_clock::now();
    fetch("POST", "/api/../api?x=1&y=%20", "the body", [](QNetworkRequest& request) {
        request.setRawHeader("Authorization", "Bearer abc");
        request.setRawHeader("X-Custom", "one");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    });
    fetch("DELETE", "/api");
    const auto after = std::chrono::steady_clock::now();

    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const HttpRequest& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    // The dot segments are resolved by the time the request is recorded, while the query keeps its
    // %20 undecoded.
    EXPECT_EQ(post.target, "/api?x=1&y=%20");
    EXPECT_EQ(post.path(), "/api");
    EXPECT_EQ(post.query(), "x=1&y=%20");
    EXPECT_EQ(post.header("authorization"), "Bearer abc");
    EXPECT_EQ(post.header("AUTHORIZATION"), "Bearer abc");
    EXPECT_EQ(post.headerValues("x-custom"), QList<QByteArray>{"one"});
    EXPECT_EQ(post.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(post.header("Host"), QString("127.0.0.1:%1").arg(server.port()).toLatin1());
    EXPECT_EQ(post.header("Content-Length"), "8");
    EXPECT_FALSE(post.hasHeader("X-Missing"));
    // An absent header reads as an empty value, so hasHeader() is what tells absent from empty.
    EXPECT_EQ(post.header("X-Missing"), "");
    EXPECT_EQ(post.body, "the body");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_LE(before, post.arrived);
    EXPECT_LE(post.arrived, requests[1].arrived);
    EXPECT_LE(requests[1].arrived, after);
    EXPECT_EQ(server.requestCount(), 2);
    // A path alone counts requests with any query, here both; a path with a query counts exact
    // targets, here just the POST.
    EXPECT_EQ(server.requestCount("/api"), 2);
    EXPECT_EQ(server.requestCount("/api?x=1&y=%20"), 1);
    EXPECT_EQ(server.requestCount("/other"), 0);
}

TEST_F(FakeHttpServerTest, RoutesPickTheReply)
{
    // Several routes compete for /r on purpose. Queued replies are used up before the standing
    // one, a route with the exact query wins over the bare path, and a route for the method wins
    // over the star, although the star route is set last.
    server.queueReply("GET", "/r", HttpReply::ok("first"));
    server.queueReply("GET", "/r", HttpReply::ok("second"));
    server.setReply("GET", "/r", HttpReply::ok("standing"));
    server.setReply("GET", "/r?exact=1", HttpReply::ok("exact"));
    server.setReply("*", "/r", HttpReply::ok("any method"));
    server.setReply("GET", "/once", HttpReply::ok("once"));
    server.queueReply("GET", "/queued-only", HttpReply::ok("queued"));
    server.setResponder("POST", "/echo", [](const HttpRequest& request) {
        return HttpReply::ok(request.method + " " + request.target + " " + request.header("X-Tag") + " " + request.body);
    });

    struct Case {
        QByteArray method;
        QString path;
        int status;
        QByteArray body;
    };
    // The order of the cases matters because they consume the queue: the first two take "first"
    // and "second", even with an unrelated query, and the next two get the standing reply. A
    // longer path such as /r/deeper is no match, and neither is a different method on /once.
    const QList<Case> cases = {
        {"GET", "/r", 200, "first"},
        {"GET", "/r?other=2", 200, "second"},
        {"GET", "/r", 200, "standing"},
        {"GET", "/r", 200, "standing"},
        {"GET", "/r?exact=1", 200, "exact"},
        {"PUT", "/r", 200, "any method"},
        {"GET", "/r/deeper", 404, "not found\n"},
        {"POST", "/once", 404, "not found\n"},
        {"GET", "/queued-only", 200, "queued"},
        {"GET", "/queued-only", 404, "not found\n"},
        {"POST", "/echo?q", 200, "POST /echo?q tagged payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + " " + c.path.toLatin1()).constData());
        const Fetched fetched = fetch(c.method, c.path, c.method == "POST" ? "payload" : "",
                                      [](QNetworkRequest& request) { request.setRawHeader("X-Tag", "tagged"); });
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.body);
    }

    // Replaces the built-in 404 for requests that match no route. The body shows that path() drops
    // the query: /nowhere?z gives /nowhere.
    server.setFallback([](const HttpRequest& request) { return HttpReply::withStatus(410, request.path()); });
    const Fetched gone = fetch("GET", "/nowhere?z");
    EXPECT_EQ(gone.status, 410);
    EXPECT_EQ(gone.body, "/nowhere");
}

TEST_F(FakeHttpServerTest, DelayHoldsTheReplyBack)
{
    server.setReply("GET", "/slow", HttpReply::ok("late").after(300ms));
    const Fetched fetched = fetch("GET", "/slow");
    EXPECT_EQ(fetched.body, "late");
    EXPECT_GE(fetched.took, 300ms);
}

TEST_F(FakeHttpServerTest, HangingReplyEndsInTheClientsTimeOut)
{
    server.setReply("GET", "/hang", HttpReply::hanging());
    // The client gives up after 200 ms without any transfer, far below the 5 s limit of finish(),
    // so it is the client that ends the exchange. Its abort can surface as either of the two
    // errors.
    const Fetched fetched = fetch("GET", "/hang", {}, [](QNetworkRequest& request) { request.setTransferTimeout(200); });
    EXPECT_TRUE(fetched.error == QNetworkReply::OperationCanceledError || fetched.error == QNetworkReply::TimeoutError)
        << fetched.error;
    EXPECT_EQ(fetched.status, 0);
    EXPECT_EQ(server.requestCount("/hang"), 1);
}

TEST_F(FakeHttpServerTest, HangingReplyEndsWithTheServer)
{
    // Held by pointer so that it can be destroyed in the middle of the exchange.
    auto hanging = std::make_unique<FakeHttpServer>();
    hanging->setReply("GET", "/hang", HttpReply::hanging());
    QNetworkReply* reply = network.get(QNetworkRequest(hanging->url("/hang")));
    // The request must have reached the server before the reset; otherwise the test could pass on
    // a refused connection without a hanging reply ever being involved.
    ASSERT_TRUE(hanging->waitForRequests(1));
    hanging.reset();
    const Fetched fetched = finish(reply);
    EXPECT_NE(fetched.error, QNetworkReply::NoError);
    EXPECT_EQ(fetched.status, 0);
}

TEST_F(FakeHttpServerTest, DroppedConnectionIsAnErrorWithoutStatus)
{
    server.setReply("GET", "/drop", HttpReply::dropped());
    const Fetched fetched = fetch("GET", "/drop");
    EXPECT_EQ(fetched.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(fetched.status, 0);
    // A lower bound, because the client may send the request again when a connection closes before
    // any answer.
    EXPECT_GE(server.requestCount("/drop"), 1);
}

TEST_F(FakeHttpServerTest, DripSendsTheBodyInTimedPieces)
{
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        // Pieces of 4 bytes cut the 20-byte body into five, with four pauses of 60 ms between
        // them, so the transfer takes at least 240 ms.
        HttpReply reply = HttpReply::ok("0123456789abcdefghij").drip(4, 60ms);
        reply.chunked = chunked;
        server.setReply("GET", "/drip", reply);
        const Fetched fetched = fetch("GET", "/drip");
        EXPECT_EQ(fetched.body, "0123456789abcdefghij");
        EXPECT_GE(fetched.took, 4 * 60ms) << "five pieces, four pauses";
        // Two is enough here, since pieces that arrive close together may be reported by one
        // readyRead.
        ASSERT_GE(fetched.progress.size(), 2);
        EXPECT_LT(fetched.progress.first(), 20) << "the first piece came alone";
    }
}

TEST_F(FakeHttpServerTest, RedirectsAreFollowed)
{
    server.setReply("GET", "/target", HttpReply::ok("arrived"));
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.setReply("GET", "/from", HttpReply::redirect(server.url("/target"), status));
        // This overload takes the location as raw bytes, so the client receives a relative one and
        // has to resolve it; finalUrl shows the full address.
        server.setReply("GET", "/relative", HttpReply::redirect(QByteArray("/target"), status));
        for (const QString& path : {QString("/from"), QString("/relative")}) {
            const Fetched fetched = fetch("GET", path);
            EXPECT_EQ(fetched.status, 200);
            EXPECT_EQ(fetched.body, "arrived");
            EXPECT_EQ(fetched.finalUrl, server.url("/target"));
        }
        // The manual policy turns following off, which makes the redirect's own status visible
        // instead of the target's 200.
        const Fetched unfollowed = fetch("GET", "/from", {}, [](QNetworkRequest& request) {
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        });
        EXPECT_EQ(unfollowed.status, status);
    }
    // Five statuses times two followed paths make 10; the unfollowed requests do not get to the
    // target.
    EXPECT_EQ(server.requestCount("/target"), 10);
}

TEST_F(FakeHttpServerTest, ConcurrentRequestsGetTheirOwnConnections)
{
    // The 500 ms delay keeps the first answer back until both requests are in. The query in the
    // body shows whether each client got its own answer.
    server.setResponder("GET", "/slow", [](const HttpRequest& request) {
        return HttpReply::ok(request.query()).after(500ms);
    });
    QNetworkReply* first = send("GET", "/slow?1");
    QNetworkReply* second = send("GET", "/slow?2");
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_FALSE(first->isFinished()) << "both requests are in before either answer";
    EXPECT_FALSE(second->isFinished());
    // Pumping for the first reply also moves the second one on; if that finishes meanwhile, its
    // body stays buffered until its own finish() reads it.
    EXPECT_EQ(finish(first).body, "1");
    EXPECT_EQ(finish(second).body, "2");
    const QList<HttpRequest> requests = server.requests();
    EXPECT_NE(requests[0].connection, requests[1].connection);
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(FakeHttpServerTest, KeepAliveReusesTheConnectionAndCloseEndsIt)
{
    server.setReply("*", "/k", HttpReply::ok("k"));
    // The POST sits between two GETs so that its body must be consumed in full: leftover bytes
    // would be parsed as the start of the next request on the same connection.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetch(i == 1 ? "POST" : "GET", "/k", i == 1 ? "body" : "").body, "k");
    EXPECT_EQ(server.connectionCount(), 1);

    fetch("GET", "/k", {}, [](QNetworkRequest& request) { request.setRawHeader("Connection", "close"); });
    EXPECT_EQ(fetch("GET", "/k").body, "k");
    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 5);
    // Connections are numbered from 1. The request that asks for the close is the fourth and still
    // travels on the first connection; the fifth needs a new one.
    EXPECT_EQ(requests[3].connection, 1);
    EXPECT_EQ(requests[4].connection, 2) << "the server closed the connection the client asked to close";
}

TEST_F(FakeHttpServerTest, WaitForRequestsGivesUpAtTheDeadline)
{
    // Nothing has been sent yet, so this must time out. A request sent afterwards is still
    // noticed, and gets the 404 of an unrouted path.
    EXPECT_FALSE(server.waitForRequests(1, 50ms));
    QNetworkReply* reply = send("GET", "/late");
    EXPECT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(finish(reply).status, 404);
}

// A client that blocks its thread: the server on its own thread keeps answering.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A failed connection is reported but does not stop the test; exchange() then returns
        // nothing at once, because the socket is not connected.
        EXPECT_TRUE(socket.waitForConnected(5000));
    }
    // Writes the bytes, then reads until `enough` holds of what came back, the peer closes or time runs out.
    QByteArray exchange(const QByteArray& bytes, const std::function<bool(const QByteArray&)>& enough)
    {
        socket.write(bytes);
        QByteArray received;
        const QDeadlineTimer deadline(5000);
        while (!enough(received) && !deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
            // Kept at 1 or more: 0 would not wait at all, and a negative value would wait without
            // limit.
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            // Reads even when the wait ended because the peer closed, so the last bytes before the
            // close are kept.
            received += socket.readAll();
        }
        return received;
    }

    QTcpSocket socket;
};

TEST(FakeHttpServerOwnThreadTest, AnswersWhileTheTestBlocksAndParsesRawRequests)
{
    // waitForReadyRead() blocks this thread without running its event loop, so a server living
    // here could not answer.
    FakeHttpServer server(FakeHttpServer::OwnThread);
    server.setResponder("*", "/echo", [](const HttpRequest& request) {
        return HttpReply::ok(request.method + ":" + request.body);
    });
    RawClient client(server.port());
    const QByteArray host = "Host: 127.0.0.1\r\n";
    // The lengths follow from the echoed text: "POST:hello, world" has 17 bytes, "PUT:abc" has 7
    // and "HEAD:" has 5. The HEAD reply announces its 5 bytes but ends after the blank line.
    const QByteArray expected =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 17\r\n\r\nPOST:hello, world"
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 7\r\n\r\nPUT:abc"
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n\r\n";
    // Three requests written at once: a chunked body with an extension and a trailer, a length body, a HEAD.
    const QByteArray received = client.exchange(
        "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nX-Twice: a\r\nx-twice: b\r\n\r\n"
        "5;ext=1\r\nhello\r\n7\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n"
        "PUT /echo?q HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc"
        "HEAD /echo HTTP/1.1\r\n" + host + "\r\n",
        [&](const QByteArray& bytes) { return bytes.size() >= expected.size(); });
    EXPECT_EQ(received.toStdString(), expected.toStdString()) << "a HEAD reply has a length and no body";
    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    // Repeated headers are kept in order of arrival and matched without regard to case.
    EXPECT_EQ(requests[0].headerValues("X-TWICE"), (QList<QByteArray>{"a", "b"}));
    // The chunks of 5 and 7 bytes join to 12. The extension and the trailer stay out of the body,
    // and the trailer has to be consumed or it would spoil the PUT that follows.
    EXPECT_EQ(requests[0].body, "hello, world");
    EXPECT_EQ(requests[1].target, "/echo?q");
    EXPECT_EQ(requests[2].method, "HEAD");
    for (const HttpRequest& request : requests)
        EXPECT_EQ(request.connection, 1);
}

TEST(FakeHttpServerOwnThreadTest, CloseRequestsAndMalformedRequestsEndTheConnection)
{
    FakeHttpServer server(FakeHttpServer::OwnThread);
    // The root has a valid reply, so a 400 for the bad length or the bad chunk comes from parsing,
    // not from a missing route.
    server.setReply("GET", "/", HttpReply::ok("x"));
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray statusLine;
    };
    const QList<Case> cases = {
        {"close", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"1.0 without keep-alive", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"bad request line", "NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"bad length", "GET / HTTP/1.1\r\nContent-Length: many\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"bad chunk", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400 Bad Request\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new connection, since the server ends the previous one.
        RawClient client(server.port());
        // The condition is never met, so the exchange lasts until the server closes or 5 s pass;
        // the state check below tells these two apart.
        const QByteArray received = client.exchange(c.request, [](const QByteArray&) { return false; });
        EXPECT_TRUE(received.startsWith(c.statusLine)) << received.constData();
        EXPECT_TRUE(received.contains("Connection: close\r\n")) << received.constData();
        EXPECT_NE(client.socket.state(), QAbstractSocket::ConnectedState) << "the server closed the connection";
    }
}

} // namespace
