/*
 * Runs real bridge servers on loopback ports and checks, byte for byte, what clients receive,
 * along with the contexts handed over and the lines logged. The fixture starts one server on a
 * free port; most tests send through exchange, which reads until the server closes, and compare
 * the bytes with expectedResponse. Contexts and log lines are collected under mutexes, since they
 * can arrive from another thread while a test reads them. Tests that need other options stop the
 * fixture's server and start their own. Some also lower the descriptor limit of the whole process,
 * which has to be put back for the tests after them.
 */
#include "smartfill/bridge/LocalBridgeServer.h"

#include "platform/runtime/DescriptorBudget.h"

#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "system/PermissionManager.h"
#include "support/ThreadCpu.h"
#include "support/WaitUntil.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Log lines written from any thread.
class ThreadSafeLog {
public:
    // The sink keeps a bare pointer to this object, so the object must stay where it is until the
    // destructor has removed the sink.
    ThreadSafeLog()
    {
        platform::Log::setSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~ThreadSafeLog() { platform::Log::setSink({}); }
    // Returns a copy taken under the lock, so a caller can walk the lines while other threads go
    // on appending.
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    // Mutable so that the const lines() can lock it.
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Log lines as one printable text, so a failed comparison shows them.
std::string text(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// What a client saw: the bytes the server sent before it closed, and whether it closed in time.
struct Reply {
    QByteArray bytes;
    // Stays false when the time runs out first or the connection was never made.
    bool closed = false;
};

// Sends each piece (pausing between them), then reads until the server closes or the time is up.
Reply exchange(quint16 port, const QList<QByteArray>& pieces, std::chrono::milliseconds pause = 0ms,
               std::chrono::milliseconds timeout = 3s, bool closeAfterSending = false)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A failed connect gives an empty reply with closed false, so a test that expects an answer
    // fails instead of hanging.
    if (!socket.waitForConnected(2000))
        return {};
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        // No event loop runs here, so the buffered bytes have to be pushed out by this wait before
        // the pause or the next piece.
        socket.waitForBytesWritten(2000);
        // The pause gives the server time to read this piece alone; without it, pieces could
        // arrive joined and partial requests would go untested.
        if (pause > 0ms)
            QThread::msleep(pause.count());
    }
    if (closeAfterSending) {
        socket.disconnectFromHost();
        // Here closed reports the client's own leaving, not a close by the server.
        return {socket.readAll(), true};
    }
    Reply reply;
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            reply.closed = true;
            break;
        }
        // Waits no longer than the time left, with a floor of 1 ms in case the deadline passes
        // between the loop's check and this call.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        reply.bytes += socket.readAll();
    }
    // Picks up bytes that were buffered before the loop's first read, as when the server answers
    // and closes while the last piece is still being written.
    reply.bytes += socket.readAll();
    return reply;
}

// Builds the complete answer, header order included, because tests compare whole byte strings. The
// allowed origin appears only when one is given, so an expected refusal built without it also
// checks that the refused origin is not echoed. The length follows from the body, so an empty
// body, as in the 204, still announces 0.
QByteArray expectedResponse(const QByteArray& status, const QByteArray& body, const QByteArray& origin = {})
{
    QByteArray text = "HTTP/1.1 " + status + "\r\n";
    text += "Content-Type: application/json\r\n";
    if (!origin.isEmpty())
        text += "Access-Control-Allow-Origin: " + origin + "\r\n";
    text += "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n";
    text += "Access-Control-Allow-Headers: Content-Type, Authorization\r\n";
    text += "Access-Control-Allow-Private-Network: true\r\n";
    text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n" + body;
    return text;
}

// The spacing inside these bodies counts, since they are compared byte for byte: this one has
// spaces within its braces, the error bodies have none.
const QByteArray ok = R"({ "ok": true })";
const QByteArray health = R"({ "ok": true, "service": "Vendrigal LocalBridgeServer" })";
const QByteArray notFound = R"({"error":"not found"})";
const QByteArray noBody = R"({"error":"no body"})";
const QByteArray invalidJson = R"({"error":"invalid json"})";
const QByteArray forbidden = R"({"error":"forbidden"})";
const QByteArray tooLarge = R"({"error":"request too large"})";
const QByteArray badLength = R"({"error":"invalid content length"})";
const QByteArray headTooLarge = R"({"error":"request head too large"})";

// 77 bytes with two headers; the expected log lines repeat both figures, so a change here has to
// be made there too.
const QByteArray context = R"({"activeCell":"B4","fieldName":"Email","neighboringHeaders":["Name","Email"]})";

// Gives each test a running server, its port and a matching Host line, with the log already
// emptied. The server is declared after the log, the delivered list and the descriptor budget, so
// it is destroyed before them and cannot outlive what its callbacks use.
class LocalBridgeServerTest : public ::testing::Test {
protected:
    LocalBridgeServerTest()
    {
        // With the debug menu off, a line about invalid JSON carries no preview of the body,
        // whatever the surrounding environment says.
        env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "0");
        server = makeServer();
        server->start();
        // The options ask for port 0, so the real number is known only after the start.
        port = server->port();
        // The bridge refuses a request whose Host does not name its own port, so the line is built
        // from the actual one.
        host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        // Drops the lines written by the start, so tests can compare the log from empty.
        log.clear();
    }
    // Tests that have already stopped the server come through here as well, so a second stop() has
    // to be harmless.
    ~LocalBridgeServerTest() override { server->stop(); }

    // Makes a server without starting it. Unless the caller passes its own deliver, contexts go
    // into the fixture's list.
    std::unique_ptr<LocalBridgeServer> makeServer(std::function<void(const GoogleSheetsContext&)> deliver = {})
    {
        LocalBridgeServer::Options options;
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        options.port = 0;
        // Short enough for tests to wait out, and well below the 3 s that exchange waits by
        // default.
        options.requestTimeout = 1s;
        // Every refusal's line, unless a test looks at their rate.
        options.refusalLogInterval = 0ms;
        // The lock is needed because a context can be appended while the test's thread reads the
        // list.
        options.deliver = deliver ? std::move(deliver) : [this](const GoogleSheetsContext& context) {
            std::lock_guard lock(deliveredMutex);
            delivered.append(context);
        };
        return std::make_unique<LocalBridgeServer>(options, descriptors);
    }

    // Builds a valid post whose announced length is the body's size in bytes, not characters. Each
    // line in extraHeaders must bring its own CR LF, or it would run into Content-Length.
    QByteArray post(const QByteArray& body, const QByteArray& extraHeaders = {}) const
    {
        return "POST /google-sheets/live-selection HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n"
            + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Returns a copy under the lock; a reference would let the list change while a test reads it.
    QList<GoogleSheetsContext> deliveredContexts()
    {
        std::lock_guard lock(deliveredMutex);
        return delivered;
    }

    testsupport::FakeEnvironment fake;
    testsupport::ScopedEnv env;
    ThreadSafeLog log;
    std::mutex deliveredMutex;
    QList<GoogleSheetsContext> delivered;
    // Where a bridge on the program's options hands the contexts.
    PermissionManager permissions;
    GoogleSheetsContextStore store{permissions};
    // Passed to each server the tests build; its reserve is also the yardstick in
    // IdleConnectionsLeaveDescriptorsForTheProgram.
    platform::DescriptorBudget descriptors;
    std::unique_ptr<LocalBridgeServer> server;
    quint16 port = 0;
    // A whole header line, CR LF included. It names the fixture's port, so a test that runs
    // another server has to rebuild it before calling post().
    QByteArray host;
};

// The answer is written out in full here, so it does not lean on expectedResponse, which the other
// tests compare with. A plain health check also leaves no log line.
TEST_F(LocalBridgeServerTest, HealthAnswerIsExact)
{
    const Reply reply = exchange(port, {"GET /health HTTP/1.1\r\n" + host + "\r\n"});
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, QByteArray("HTTP/1.1 200 OK\r\n"
                                      "Content-Type: application/json\r\n"
                                      "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                                      "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
                                      "Access-Control-Allow-Private-Network: true\r\n"
                                      "Content-Length: 56\r\n"
                                      "Connection: close\r\n"
                                      "\r\n"
                                      R"({ "ok": true, "service": "Vendrigal LocalBridgeServer" })"));
    EXPECT_TRUE(log.lines().isEmpty());
}

// Sends one request per route and variant, and checks answer, log and deliveries together. An
// allowed origin comes back in the answer; a request without one gets no such header.
TEST_F(LocalBridgeServerTest, EveryRouteAnswersExactly)
{
    const QByteArray extension = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const QByteArray fromExtension = "Origin: " + extension + "\r\n";
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray response;
        // The exact lines in order; an empty list means that nothing may be logged.
        QStringList log;
        int deliveries = 0;
    };
    // A health check is answered from its head alone, so the 50 announced bytes are not waited
    // for. A post without a length counts as having no body, though 77 bytes follow it. The
    // fallback accepts a row sent as a string next to a cell, while a wrong type with no cell gets
    // a 400.
    const QList<Case> cases = {
        {"health with a query", "GET /health?probe=1 HTTP/1.0\r\n" + host + "\r\n", expectedResponse("200 OK", health)},
        {"health from the extension, announcing a body it never sends",
         "GET /healthz HTTP/1.1\r\n" + host + fromExtension + "Content-Length: 50\r\n\r\n",
         expectedResponse("200 OK", health, extension)},
        {"preflight", "OPTIONS /google-sheets/live-selection HTTP/1.1\r\n" + host + fromExtension
                          + "Access-Control-Request-Method: POST\r\n\r\n",
         expectedResponse("204 No Content", {}, extension), {"Google Sheets bridge CORS preflight received"}},
        {"context", post(context), expectedResponse("200 OK", ok),
         {"Google Sheets bridge payload received: bytes=77, cell=B4, field=Email, headers=2"}, 1},
        {"context from the sheet's page", post(context, "Origin: https://docs.google.com\r\n"),
         expectedResponse("200 OK", ok, "https://docs.google.com"),
         {"Google Sheets bridge payload received: bytes=77, cell=B4, field=Email, headers=2"}, 1},
        {"context through the fallback", post(R"({"activeRow":"5","activeCell":"C5"})"), expectedResponse("200 OK", ok),
         {"Google Sheets bridge decoded with flexible fallback",
          "Google Sheets bridge payload received: bytes=35, cell=C5, field=nil, headers=0"},
         1},
        {"post without a length", "POST /google-sheets/live-selection HTTP/1.1\r\n" + host + "\r\n" + context,
         expectedResponse("400 Bad Request", noBody)},
        {"post with length zero", post({}), expectedResponse("400 Bad Request", noBody)},
        {"post of something else", post("hello"), expectedResponse("400 Bad Request", invalidJson),
         {"Invalid Google Sheets bridge JSON received: The data is not valid JSON: illegal value at offset 1"}},
        {"post with a wrong type and no cell", post(R"({"app":5})"), expectedResponse("400 Bad Request", invalidJson),
         {R"(Invalid Google Sheets bridge JSON received: Type mismatch for key "app": expected a string, found a number)"}},
        {"root", "GET / HTTP/1.1\r\n" + host + "\r\n", expectedResponse("404 Not Found", notFound)},
        {"post elsewhere", "POST /other HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}",
         expectedResponse("404 Not Found", notFound)},
        {"get of the post path", "GET /google-sheets/live-selection HTTP/1.1\r\n" + host + "\r\n",
         expectedResponse("404 Not Found", notFound)},
    };
    for (const Case& testCase : cases) {
        log.clear();
        // Deliveries pile up over the cases, so only the growth since this point belongs to the
        // current one.
        const int before = int(deliveredContexts().size());
        const Reply reply = exchange(port, {testCase.request});
        EXPECT_TRUE(reply.closed) << testCase.name;
        EXPECT_EQ(reply.bytes, testCase.response) << testCase.name;
        EXPECT_EQ(text(log.lines()), text(testCase.log)) << testCase.name;
        // Read as soon as the reply is in, so this relies on the context being handed over before
        // the connection closes.
        EXPECT_EQ(deliveredContexts().size() - before, testCase.deliveries) << testCase.name;
    }
    // The two posts of the sample context and the one through the fallback; the refused posts must
    // add nothing.
    ASSERT_EQ(deliveredContexts().size(), 3);
    EXPECT_EQ(deliveredContexts().first().activeCell, "B4");
    EXPECT_EQ(deliveredContexts().first().neighboringHeaders, QStringList({"Name", "Email"}));
}

TEST_F(LocalBridgeServerTest, BodyInPiecesIsAnsweredOnceComplete)
{
    const QByteArray request = post(context);
    // The 4 steps over CR LF CR LF, so this is the offset of the first body byte.
    const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
    // Pieces: half the head, the rest of the head, half the body, the rest; a multi-byte character is
    // cut in two on the way.
    const QByteArray withAccent = R"({"activeCell":"B4","fieldName":"Préfix"})";
    const QByteArray accented = post(withAccent);
    // The accented letter takes two bytes in UTF-8, the first being 0xC3; cutting just after it
    // leaves the character unfinished in the first piece. Decoding each piece on its own would
    // spoil the name.
    const qsizetype cut = accented.indexOf("\xc3") + 1;
    const QList<QList<QByteArray>> splits = {
        {request.left(10), request.mid(10, headEnd - 10), request.mid(headEnd, 20), request.mid(headEnd + 20)},
        {accented.left(cut), accented.mid(cut)},
    };
    for (const auto& pieces : splits) {
        // Four pieces with 80 ms after each take about 320 ms, well inside the fixture's 1 s
        // deadline.
        const Reply reply = exchange(port, pieces, 80ms);
        EXPECT_EQ(reply.bytes, expectedResponse("200 OK", ok));
    }
    // One context per split; the second is the accented one.
    ASSERT_EQ(deliveredContexts().size(), 2);
    EXPECT_EQ(deliveredContexts().at(1).fieldName, QStringLiteral("Préfix"));
}

// Checks over the wire which length the server acts on. When the wrong line wins, the body is cut
// short or waited for until the deadline, and the answer changes.
TEST_F(LocalBridgeServerTest, ContentLengthRules)
{
    const QByteArray start = "POST /google-sheets/live-selection HTTP/1.1\r\n" + host;
    const QByteArray length = QByteArray::number(context.size());
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray response;
    };
    // With a length of 3, the first case would see only the start of the JSON and fail to decode
    // it; the later 77 has to win. 1048577 is one more than 1024 * 1024 and is refused on the
    // announced figure, although only 77 bytes follow.
    const QList<Case> cases = {
        {"the last well-formed line wins", start + "Content-Length: 3\r\ncontent-length:\t" + length + " \r\n\r\n" + context,
         expectedResponse("200 OK", ok)},
        {"a malformed last line is skipped", start + "Content-Length: " + length + "\r\nContent-Length: 12abc\r\n\r\n" + context,
         expectedResponse("200 OK", ok)},
        {"a line with two colons is skipped", start + "Content-Length: " + length + "\r\nContent-Length: 1:2\r\n\r\n" + context,
         expectedResponse("200 OK", ok)},
        {"bytes past the length are ignored", start + "Content-Length: " + length + "\r\n\r\n" + context + "trailing junk\xff",
         expectedResponse("200 OK", ok)},
        {"a negative length", start + "Content-Length: -5\r\n\r\n" + context, expectedResponse("400 Bad Request", badLength)},
        {"an absurd length", start + "Content-Length: 99999999999999999999999\r\n\r\n" + context,
         expectedResponse("400 Bad Request", badLength)},
        {"a length past the limit", start + "Content-Length: 1048577\r\n\r\n" + context,
         expectedResponse("413 Payload Too Large", tooLarge)},
    };
    for (const Case& testCase : cases) {
        const Reply reply = exchange(port, {testCase.request});
        EXPECT_TRUE(reply.closed) << testCase.name;
        EXPECT_EQ(reply.bytes, testCase.response) << testCase.name;
    }
    // Only the four cases answered with 200 deliver; a bad or excessive length must hand nothing
    // over.
    EXPECT_EQ(deliveredContexts().size(), 4);
}

// A request has to name this server by a loopback name with its port and, if it carries an origin,
// one from a browser extension or the sheet's site. Otherwise it gets a 403, whatever the route.
TEST_F(LocalBridgeServerTest, HostAndOriginMustBeLocal)
{
    const QByteArray portText = QByteArray::number(port);
    // Leaves the Host lines to each case while length and body stay valid, so a refusal can only
    // come from the host or the origin.
    const auto withHost = [&](const QByteArray& hostLines) {
        return "POST /google-sheets/live-selection HTTP/1.1\r\n" + hostLines + "Content-Length: "
            + QByteArray::number(context.size()) + "\r\n\r\n" + context;
    };
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray response;
    };
    // A second Host or Origin line is refused even when the first is acceptable, so picking either
    // one would be wrong. The scheme and the end of the value count as well: http for the sheet's
    // site, a longer domain, a path after the extension id or an empty id all fail. A lone line
    // feed does not end a header line, so it stays in the value and the origin check has to reject
    // it.
    const QList<Case> cases = {
        {"localhost", withHost("Host: localhost:" + portText + "\r\n"), expectedResponse("200 OK", ok)},
        {"loopback v6", withHost("host: [::1]:" + portText + "\r\n"), expectedResponse("200 OK", ok)},
        {"letter case", withHost("HOST: LocalHost:" + portText + "\r\n"), expectedResponse("200 OK", ok)},
        {"no host", withHost({}), expectedResponse("403 Forbidden", forbidden)},
        {"no port", withHost("Host: 127.0.0.1\r\n"), expectedResponse("403 Forbidden", forbidden)},
        {"another port", withHost("Host: 127.0.0.1:80\r\n"), expectedResponse("403 Forbidden", forbidden)},
        {"a rebound name", withHost("Host: attacker.example:" + portText + "\r\n"), expectedResponse("403 Forbidden", forbidden)},
        {"two hosts", withHost(host + "Host: attacker.example:" + portText + "\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"firefox extension", withHost(host + "Origin: moz-extension://0d4e7c44-3c37-4c8e-9d3c-2a3b4c5d6e7f\r\n"),
         expectedResponse("200 OK", ok, "moz-extension://0d4e7c44-3c37-4c8e-9d3c-2a3b4c5d6e7f")},
        {"a web page", withHost(host + "Origin: https://attacker.example\r\n"), expectedResponse("403 Forbidden", forbidden)},
        {"a look-alike of the sheet site", withHost(host + "Origin: https://docs.google.com.attacker.example\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"the sheet site over http", withHost(host + "Origin: http://docs.google.com\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"an opaque origin", withHost(host + "Origin: null\r\n"), expectedResponse("403 Forbidden", forbidden)},
        {"an extension origin with a path", withHost(host + "Origin: chrome-extension://abc/x\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"an empty extension id", withHost(host + "Origin: chrome-extension://\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"an extension origin ending in a line feed", withHost(host + "Origin: chrome-extension://abc\n\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"the sheet site ending in a line feed", withHost(host + "Origin: https://docs.google.com\n\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"two origins", withHost(host + "Origin: https://docs.google.com\r\nOrigin: https://attacker.example\r\n"),
         expectedResponse("403 Forbidden", forbidden)},
        {"a refused preflight",
         "OPTIONS /google-sheets/live-selection HTTP/1.1\r\n" + host + "Origin: https://attacker.example\r\n\r\n",
         expectedResponse("403 Forbidden", forbidden)},
        {"a refused health check", "GET /health HTTP/1.1\r\nHost: attacker.example:" + portText + "\r\n\r\n",
         expectedResponse("403 Forbidden", forbidden)},
    };
    for (const Case& testCase : cases) {
        log.clear();
        const Reply reply = exchange(port, {testCase.request});
        EXPECT_TRUE(reply.closed) << testCase.name;
        EXPECT_EQ(reply.bytes, testCase.response) << testCase.name;
        // The fixture sets the refusal interval to 0, so no line is held back and each refusal
        // leaves exactly one.
        if (testCase.response.startsWith("HTTP/1.1 403"))
            EXPECT_EQ(log.lines().size(), 1) << testCase.name;
    }
    // The three accepted spellings of the host and the Firefox origin; none of the refused posts
    // may reach deliver.
    EXPECT_EQ(deliveredContexts().size(), 4);
}

// Puts five kinds of broken client through one server, then checks that it still runs and answers.
// None of them may leave a log line.
TEST_F(LocalBridgeServerTest, BadClientsNeverStopTheListener)
{
    // Half a head, then the client leaves: no answer, nothing logged.
    const Reply halfHead = exchange(port, {"POST /google-sheets/live-selection HTTP/1.1\r\nHos"}, 0ms, 3s, true);
    EXPECT_TRUE(halfHead.bytes.isEmpty());

    // A body that never arrives in full, and a client that sends nothing: dropped at their deadline.
    QElapsedTimer clock;
    clock.start();
    // With no pieces to send, exchange only waits, so the close has to come from the server's 1 s
    // deadline.
    const Reply silent = exchange(port, {});
    EXPECT_TRUE(silent.closed);
    EXPECT_TRUE(silent.bytes.isEmpty());
    // The bound leaves a second of slack and still lies below the 3 s after which exchange gives
    // up by itself.
    EXPECT_LT(clock.elapsed(), 2000);
    // Announces 77 bytes but sends 67, so the request stays incomplete until its deadline.
    const Reply shortBody = exchange(port, {post(context).chopped(10)});
    EXPECT_TRUE(shortBody.closed);
    EXPECT_TRUE(shortBody.bytes.isEmpty());

    // A head that never ends, past the head's limit.
    const Reply endless = exchange(port, {"GET /health HTTP/1.1\r\nX-Filler: " + QByteArray(100 * 1024, 'a')});
    // This head has no Host line either, yet the answer is 431 and not 403: its size is judged
    // before its contents.
    EXPECT_EQ(endless.bytes, expectedResponse("431 Request Header Fields Too Large", headTooLarge));

    // A head that is not UTF-8.
    const Reply notText = exchange(port, {"GET /health HTTP/1.1\r\n" + host + "X-Name: \xc3\x28\r\n\r\n"});
    // 0x28 cannot follow 0xC3 in UTF-8, so a head that is otherwise in order is refused.
    EXPECT_EQ(notText.bytes, expectedResponse("400 Bad Request", R"({"error":"bad request"})"));

    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(exchange(port, {"GET /health HTTP/1.1\r\n" + host + "\r\n"}).bytes, expectedResponse("200 OK", health));
}

// With every place held by an unfinished request, a whole request still gets through, and one more
// unfinished client pushes out the oldest.
TEST_F(LocalBridgeServerTest, WaitingConnectionsAreCapped)
{
    server->stop();
    LocalBridgeServer::Options options = LocalBridgeServer::defaultOptions(store);
    options.port = 0;
    options.maxConnections = 2;
    // Far longer than the test runs, so a waiting client that gets closed was displaced and did
    // not reach its deadline.
    options.requestTimeout = 30s;
    LocalBridgeServer capped(options, descriptors);
    capped.start();
    // post() and the health requests below take their Host line from this member, which still
    // names the stopped server.
    host = "Host: 127.0.0.1:" + QByteArray::number(capped.port()) + "\r\n";

    // Two clients that send half a request hold the two places.
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    // Opens a client that sends a request line and nothing more, so the server has to keep it
    // waiting for the rest of the head.
    const auto connectWaiting = [&] {
        waiting.push_back(std::make_unique<QTcpSocket>());
        waiting.back()->connectToHost(QStringLiteral("127.0.0.1"), capped.port());
        EXPECT_TRUE(waiting.back()->waitForConnected(2000));
        waiting.back()->write("GET /health HTTP/1.1\r\n");
        waiting.back()->waitForBytesWritten(2000);
    };
    connectWaiting();
    connectWaiting();

    // A request that arrives whole is still answered.
    QElapsedTimer clock;
    clock.start();
    // Both places are taken at this point, so this covers a client beyond the limit whose request
    // is already complete.
    EXPECT_EQ(exchange(capped.port(), {"GET /health HTTP/1.1\r\n" + host + "\r\n"}).bytes,
              expectedResponse("200 OK", health));
    EXPECT_EQ(exchange(capped.port(), {post(context)}).bytes, expectedResponse("200 OK", ok));
    EXPECT_LT(clock.elapsed(), 5000) << "answered at once, not after the waiting clients' deadline";
    EXPECT_EQ(waiting[0]->state(), QAbstractSocket::ConnectedState);

    // A third client that must wait takes the place of the oldest one, which is let go unanswered.
    connectWaiting();
    // The client's state changes only when its socket events are handled, so this has to be waited
    // for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return waiting[0]->state() != QAbstractSocket::ConnectedState; }, 5s));
    EXPECT_TRUE(waiting[0]->readAll().isEmpty());
    EXPECT_EQ(waiting[1]->state(), QAbstractSocket::ConnectedState);

    // The clients that kept their place are answered once their requests are complete.
    for (size_t i = 1; i < waiting.size(); ++i) {
        // The Host line and the empty line complete the head begun in connectWaiting.
        waiting[i]->write(host + "\r\n");
        EXPECT_TRUE(testsupport::waitUntil([&] { return waiting[i]->state() != QAbstractSocket::ConnectedState; }, 5s));
        EXPECT_EQ(waiting[i]->readAll(), expectedResponse("200 OK", health)) << i;
    }
    capped.stop();
}

// Two ways of holding connections, many silent clients and one very slow one, must neither delay
// an ordinary request nor last past the deadline.
TEST_F(LocalBridgeServerTest, ManyIdleClientsAndATrickleNeverLockOthersOut)
{
    server->stop();
    LocalBridgeServer::Options options = LocalBridgeServer::defaultOptions(store);
    options.port = 0;
    options.requestTimeout = 2s;
    LocalBridgeServer bridge(options, descriptors);
    bridge.start();
    host = "Host: 127.0.0.1:" + QByteArray::number(bridge.port()) + "\r\n";

    // 200 clients that connect and say nothing, more than the bridge holds at once.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), bridge.port());
        // A connect succeeds as soon as the system queues it, so this does not show that the
        // bridge kept the client.
        ASSERT_TRUE(idle.back()->waitForConnected(2000)) << i;
    }
    // A client that sends one byte at a time, often enough never to look idle.
    QTcpSocket trickler;
    trickler.connectToHost(QStringLiteral("127.0.0.1"), bridge.port());
    ASSERT_TRUE(trickler.waitForConnected(2000));
    QElapsedTimer trickling;
    trickling.start();
    QTimer drip;
    // At ten bytes a second, more than 1000 bytes need over 100 s, so this request cannot complete
    // within the 2 s deadline.
    const QByteArray slowRequest = "GET /health HTTP/1.1\r\n" + host + "X-Slow: " + QByteArray(1000, 'a');
    qsizetype sent = 0;
    // The timer fires only while this thread handles events, that is, during the waitUntil below
    // and not inside exchange.
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (trickler.state() == QAbstractSocket::ConnectedState && sent < slowRequest.size())
            trickler.write(slowRequest.mid(sent++, 1));
    });
    drip.start(100ms);

    QElapsedTimer clock;
    clock.start();
    const Reply health = exchange(bridge.port(), {"GET /health HTTP/1.1\r\n" + host + "\r\n"}, 0ms, 3s);
    // The local reply hides the constant of the same name, hence the leading colons.
    EXPECT_EQ(health.bytes, expectedResponse("200 OK", ::health));
    // Less than the 2 s deadline, so the answer cannot have waited for the idle clients to time
    // out.
    EXPECT_LT(clock.elapsed(), 1000);

    // The trickle is cut at its deadline, counted from its accept.
    EXPECT_TRUE(testsupport::waitUntil([&] { return trickler.state() != QAbstractSocket::ConnectedState; }, 6s));
    // Shows that the slow client was not dropped early, for example to make room. The clock starts
    // just after the connect, so the bound stays below the full 2 s.
    EXPECT_GE(trickling.elapsed(), 1500);
    // Guards against a run in which nothing trickled; one byte per 100 ms allows about twenty in 2
    // s.
    EXPECT_GT(sent, 5);
    bridge.stop();
}

// CPU seconds the bridge threads of this process have used so far.
double bridgeThreadCpuSeconds()
{
    // Adds up threads by name. A Linux thread name holds at most 15 characters, which is the
    // length of this one.
    return testsupport::threadCpuSeconds(QStringLiteral("self"), "com.vendrigal.L");
}

// Uses up the descriptors of the process, which the server shares, so that accepting fails. The
// server has to pause with one log line and little CPU use, then answer the queued client once
// descriptors are free again.
TEST_F(LocalBridgeServerTest, WithoutFreeDescriptorsTheListenerRestsAndServesOnceTheyAreBack)
{
    // Kept so that the end of the test can restore it; the limit applies to the whole process and
    // would starve later tests.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // A little above what is open now, so that few fillers are needed, and never above the current
    // limit.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, QDir(QStringLiteral("/proc/self/fd")).count() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor taken, but one for a client whose connection then waits in the listen queue.
    std::vector<int> fillers;
    // Opens files until the system refuses, which leaves no descriptor for any thread.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ::close(fillers.back());
    // The slot given back here is taken by the client socket on the next line, so the server still
    // finds none.
    fillers.pop_back();
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system completes the connection from the listen queue, so this succeeds although the
    // server cannot accept it yet.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QByteArray request = "GET /health HTTP/1.1\r\n" + host + "\r\n";
    // The request then lies ready in the queued connection and can be answered as soon as it is
    // accepted.
    ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());

    const QString paused = "LocalBridgeServer accept paused: Too many open files; retrying after 10 ms, then up to 1 s";
    EXPECT_TRUE(testsupport::waitUntil([&] { return log.lines().contains(paused); }, 5s)) << text(log.lines());
    // While nothing can be accepted the bridge thread rests instead of asking again at full speed.
    const double cpuBefore = bridgeThreadCpuSeconds();
    QElapsedTimer resting;
    resting.start();
    // The condition is never true, so this is simply a wait of 500 ms.
    testsupport::waitUntil([] { return false; }, 500ms);
    // Less than half of one core: over 500 ms, the bridge thread may use under 0.25 s. A loop that
    // retried without resting would use nearly all of it.
    EXPECT_LT(bridgeThreadCpuSeconds() - cpuBefore, 0.5 * double(resting.elapsed()) / 1000.0);
    // The retries during the rest must not repeat the line.
    EXPECT_EQ(log.lines().count(paused), 1);
    EXPECT_TRUE(server->isRunning());

    // Gives eight descriptors back, so that accepting can succeed again.
    for (int i = 0; i < 8; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    QByteArray answer;
    char buffer[4096];
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Does not block, so the 5 s deadline holds even if no answer comes. Zero means that the
        // server closed after its answer; an error, such as no data yet, leads to another try
        // after 20 ms.
        const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0)
            break;
        else
            testsupport::waitUntil([] { return false; }, 20ms);
    }
    EXPECT_EQ(answer, expectedResponse("200 OK", health));
    ::close(client);
    for (int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(LocalBridgeServerTest, WideSheetsArePosted)
{
    // 200 columns with long header texts are ordinary; only the body's size bounds a context.
    QStringList headers;
    // 200 texts of a little over 300 characters and one of 1000 make about 64,000 bytes of JSON,
    // far below the length refused in ContentLengthRules.
    for (int column = 0; column < 200; ++column)
        headers.append(QStringLiteral("Column %1 ").arg(column) + QString(300, u'h'));
    headers.append(QString(1000, u'w'));
    const QByteArray body =
        QJsonDocument(QJsonObject{{"activeCell", "B4"}, {"neighboringHeaders", QJsonArray::fromStringList(headers)}})
            .toJson(QJsonDocument::Compact);

    EXPECT_EQ(exchange(port, {post(body)}).bytes, expectedResponse("200 OK", ok));
    ASSERT_EQ(deliveredContexts().size(), 1);
    // Compares the full texts and their order, so a shortened or dropped header would show.
    EXPECT_EQ(deliveredContexts().first().neighboringHeaders, headers);
}

// Examining the whole head again for each body byte would be costly here, as it holds several
// thousand lines; the CPU bound is there to catch that.
TEST_F(LocalBridgeServerTest, ATrickleAfterALargeHeadCostsLittleAndEndsAtTheDeadline)
{
    // A head just under its limit, of many short lines, then a body announced long and sent a byte at a
    // time, as often as the client can.
    QByteArray head = "POST /google-sheets/live-selection HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n";
    // Each filler line is 8 bytes, so about 7,600 of them are needed to reach 60 KiB.
    while (head.size() < 60 * 1024)
        head += "X-A: b\r\n";
    head += "\r\n";
    QTcpSocket trickler;
    trickler.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(trickler.waitForConnected(2000));
    // Sends each byte at once instead of letting the system gather several into one packet.
    trickler.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    trickler.write(head);
    QTimer drip;
    // Qt's default timer type trades accuracy for fewer wake-ups; the precise one keeps to the 1
    // ms interval.
    drip.setTimerType(Qt::PreciseTimer);
    // At no more than about 1000 bytes a second, the announced 100000 would take 100 s, so only
    // the deadline can end this request.
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (trickler.state() == QAbstractSocket::ConnectedState)
            trickler.write("x");
    });
    drip.start(1ms);
    // The thread has used CPU time before this, so only the difference is judged.
    const double cpuBefore = bridgeThreadCpuSeconds();
    QElapsedTimer trickling;
    trickling.start();

    // Others are answered meanwhile, and the trickle is cut at its deadline (1 s from its accept).
    EXPECT_EQ(exchange(port, {"GET /health HTTP/1.1\r\n" + host + "\r\n"}).bytes, expectedResponse("200 OK", health));
    EXPECT_TRUE(testsupport::waitUntil([&] { return trickler.state() != QAbstractSocket::ConnectedState; }, 5s));
    const double seconds = double(trickling.elapsed()) / 1000.0;
    // A quarter of one core over the time the trickle lasted: for 1.2 s, at most 0.3 s of CPU.
    EXPECT_LT(bridgeThreadCpuSeconds() - cpuBefore, 0.25 * seconds) << "over " << seconds << " s";
    // Generous for a 1 s deadline, yet it fails if each new byte were to extend it.
    EXPECT_LT(seconds, 3.0);
}

// Closing a socket with unread data can reset the connection, and a reset can discard an answer
// the client has not read yet. Plain sockets are used here so that a reset shows up as an error
// from send or recv.
TEST_F(LocalBridgeServerTest, AnAnswerBeforeTheBodyIsNotResetAway)
{
    // A 10 MB post: the 413 comes after the head, while the client still sends; the rest is read and
    // dropped, and the client gets the answer and an orderly close, not a reset.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // 10485760 bytes, ten times the 1 MiB up to which bodies are accepted, so the head alone
    // settles the refusal.
    const qsizetype bodySize = 10 * 1024 * 1024;
    const QByteArray request = "POST /google-sheets/live-selection HTTP/1.1\r\n" + host
        + "Content-Length: " + QByteArray::number(bodySize) + "\r\n\r\n" + QByteArray(bodySize, '{');
    qsizetype sent = 0;
    while (sent < request.size()) {
        // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error that the next line reports, where the signal would end the
        // whole test program.
        const ssize_t n = ::send(client, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        ASSERT_GT(n, 0) << "sending stopped after " << sent << " bytes: " << std::strerror(errno);
        sent += n;
    }
    ::shutdown(client, SHUT_WR);
    QByteArray answer;
    char buffer[4096];
    // Zero marks an orderly close and ends the loop; a reset returns -1 and fails the assertion
    // inside.
    for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) != 0;) {
        ASSERT_GT(n, 0) << "after " << answer.size() << " bytes: " << std::strerror(errno);
        answer.append(buffer, n);
    }
    ::close(client);
    EXPECT_EQ(answer, expectedResponse("413 Payload Too Large", tooLarge));
}

// Any open tab on another site can send refused requests without end: each kind is logged at most once
// in its time, and a flood that stops is still counted in full, once its time is over, though no further
// request comes.
TEST_F(LocalBridgeServerTest, RefusalsAreLoggedAtABoundedRateAndCountedInFull)
{
    server->stop();
    // No deliver is set, because every request in this test is refused before there is a context
    // to hand over.
    LocalBridgeServer::Options options;
    options.port = 0;
    // The fixture's interval of 0 would log every refusal, so the rate needs a server with a real
    // one.
    options.refusalLogInterval = 1s;
    LocalBridgeServer bridge(options, descriptors);
    bridge.start();
    // The Host line is correct here, so the origin alone causes the refusal; the request below has
    // no origin and fails on its host.
    const QByteArray foreignOrigin = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(bridge.port())
        + "\r\nOrigin: https://pages.example\r\n\r\n";
    const QByteArray foreignHost = "GET /health HTTP/1.1\r\nHost: pages.example\r\n\r\n";
    const QString origin = "LocalBridgeServer refused request: origin not allowed";
    // Hides the fixture's Host line, which this test does not use.
    const QString host = "LocalBridgeServer refused request: host not allowed";
    log.clear();

    QElapsedTimer flooding;
    flooding.start();
    // Alternating the two kinds shows that each keeps its own count and interval.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(exchange(bridge.port(), {foreignOrigin}).bytes, expectedResponse("403 Forbidden", forbidden));
        EXPECT_EQ(exchange(bridge.port(), {foreignHost}).bytes, expectedResponse("403 Forbidden", forbidden));
    }
    // Whole seconds, rounded down; the slack in the bound on the number of lines makes up for the
    // rest.
    const qint64 seconds = flooding.elapsed() / 1000;

    // The refusals each kind's lines account for: one per line and those they say were left out; and
    // whether its last line is the count that ends it.
    const auto accounted = [this](const QString& kind) {
        // Captures the count at the end of a line, with or without a closing bracket after it.
        static const QRegularExpression leftOut(QStringLiteral("(\\d+) more since the last such line, not logged\\)?$"));
        int refusals = 0;
        QString last;
        for (const QString& line : log.lines().filter(kind)) {
            const QRegularExpressionMatch match = leftOut.match(line);
            // A line that continues with a colon after the kind is a bare count and stands for no
            // refusal of its own. So a refusal line ending in "5 more" adds 6, and a bare count of
            // 5 adds 5.
            refusals += line.startsWith(kind + ':') ? 0 : 1;
            refusals += match.hasMatch() ? match.captured(1).toInt() : 0;
            last = line;
        }
        return std::pair{refusals, last.startsWith(kind + QStringLiteral(": "))};
    };
    // The last count is written only once the interval is over, so the total reaches 100 some time
    // after the flood has ended.
    EXPECT_TRUE(testsupport::waitUntil([&] { return accounted(origin).first == 100 && accounted(host).first == 100; }, 5s))
        << text(log.lines());
    EXPECT_TRUE(accounted(origin).second) << text(log.lines());
    EXPECT_TRUE(accounted(host).second) << text(log.lines());
    // Two kinds with about one line a second each, plus two spare: a flood of 3.4 s gives 3, so at
    // most 10 lines.
    EXPECT_LE(log.lines().size(), 2 * (seconds + 2)) << text(log.lines());
    bridge.stop();
}

// Idle connections of another process (a browser's) cannot take the descriptors the program needs: the
// bridge keeps a waiting connection only while the descriptor budget has room above its reserve, and that
// under the limit as it is now, not as it was when the bridge started.
TEST_F(LocalBridgeServerTest, IdleConnectionsLeaveDescriptorsForTheProgram)
{
    server->stop();
    LocalBridgeServer::Options options;
    options.port = 0;
    // Keeps the deadline from freeing the idle connections during the test, so only the budget can
    // limit them.
    options.requestTimeout = 30s;
    LocalBridgeServer bridge(options, descriptors);
    bridge.start();
    // Read before the fork, so the child needs only a plain number and makes no call into the
    // server object.
    const quint16 bridgePort = bridge.port();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Lowered after the start, so a limit remembered by the bridge would be too high and the files
    // opened below would run out.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, QDir(QStringLiteral("/proc/self/fd")).count() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    // The child writes one byte here when its connections are up.
    int ready[2];
    // Nothing is written to this one. The child blocks reading it until the parent closes the
    // write end, so the child has to close its own copy of that end first or it would never see
    // the end.
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after a fork: open 60 idle connections, report, wait to be let go.
        ::close(hold[1]);
        ::close(ready[0]);
        // The child inherits the lowered limit and would lack room for its sockets. Limits belong
        // to a process, so raising this one leaves the parent's low.
        rlimit plenty{4096, 4096};
        ::setrlimit(RLIMIT_NOFILE, &plenty);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(bridgePort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < 60; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // Leaving here closes the pipe without the byte, so the parent's read returns 0 and
            // its assertion fails instead of waiting.
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(1);
        }
        const char done = 'r';
        (void)::write(ready[1], &done, 1);
        char wait;
        (void)::read(hold[0], &wait, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    // Others are still answered (after the idle ones, which came first, were taken in), and settings
    // writes, pipes and the display still get descriptors.
    EXPECT_EQ(exchange(bridgePort, {"GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(bridgePort) + "\r\n\r\n"}).bytes,
              expectedResponse("200 OK", health));
    std::vector<int> files;
    // Takes all but two of the descriptors that the budget holds back; the two are slack.
    for (int i = 0; i < descriptors.reserve() - 2; ++i)
        files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // open() returns -1 at the limit, so a single negative entry means that idle connections have
    // eaten into the reserve.
    EXPECT_TRUE(std::all_of(files.begin(), files.end(), [](int fd) { return fd >= 0; }));
    for (int fd : files)
        if (fd >= 0)
            ::close(fd);

    ::close(hold[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // The child ends with 0 only after all 60 of its connects have succeeded, so this confirms
    // that the load was real.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    bridge.stop();
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

// Text from a request ends up in the log, where a raw line break could pass for a separate entry
// and an escape character could change how a terminal shows it.
TEST_F(LocalBridgeServerTest, ControlCharactersInLoggedValuesAreEscaped)
{
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    // The body holds JSON escapes, which decoding turns into a real line feed and a real ESC in
    // the values.
    exchange(port, {post(R"({"activeCell":"B4\n[AppDelegate] Launch complete.","fieldName":"\u001b[31mred"})")});
    // Here the line feed is a raw byte of the body, which reaches the log through the preview and
    // not through a decoded value.
    exchange(port, {post("{\"app\":5,\n\"x\":1}")});
    QStringList lines = log.lines();
    // Switching the debug menu on adds this line, which is not what is being checked.
    lines.removeAll("Debug menu enabled in release by internal debug flag");
    ASSERT_EQ(lines.size(), 2) << text(lines);
    // The decoded characters are written back as visible text, a backslash followed by n or u001b.
    EXPECT_EQ(lines[0], "Google Sheets bridge payload received: bytes=79, cell=B4\\n[AppDelegate] Launch complete., "
                        "field=\\u001b[31mred, headers=0");
    EXPECT_TRUE(lines[1].endsWith(", bodyPreview={\"app\":5,\\n\"x\":1}")) << lines[1].toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\x1b')) << line.toStdString();
}

TEST_F(LocalBridgeServerTest, InvalidJsonPreviewOnlyWithTheDebugMenu)
{
    exchange(port, {post("not json at all")});
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(log.lines().first().contains("bodyPreview"));

    // Both variables are set here to bring the preview out; the fixture has set the first one to
    // 0.
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    // The preview stops at 600 bytes: x and 700 y's leave x and 599 y's. With 599 a's before a
    // two-byte letter, the cut falls inside the letter, which is dropped whole. A body that is not
    // UTF-8 is replaced by a fixed note.
    const QList<std::pair<QByteArray, QString>> cases = {
        {"not json at all", "not json at all"},
        {"x" + QByteArray(700, 'y'), "x" + QString(599, u'y')},
        {QByteArray(599, 'a') + "é", QString(599, u'a')},
        {"\xff\xfe", "<body is not valid UTF-8>"},
    };
    for (const auto& [body, preview] : cases) {
        log.clear();
        exchange(port, {post(body)});
        // Filtering leaves out the line about the debug menu, so one line per body remains.
        const QStringList lines = log.lines().filter("Invalid Google Sheets bridge JSON received: ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().endsWith(", bodyPreview=" + preview)) << lines.first().toStdString();
    }
}

// Uses the default options, whose deliver passes contexts to the store, in place of the fixture's
// list.
TEST_F(LocalBridgeServerTest, ContextReachesTheStoreOnTheMainThread)
{
    server->stop();
    LocalBridgeServer::Options options = LocalBridgeServer::defaultOptions(store);
    options.port = 0;
    auto bridge = std::make_unique<LocalBridgeServer>(options, descriptors);
    bridge->start();
    host = "Host: 127.0.0.1:" + QByteArray::number(bridge->port()) + "\r\n";

    const Reply reply = exchange(bridge->port(), {post(context)});
    EXPECT_EQ(reply.bytes, expectedResponse("200 OK", ok));
    // The store is touched only when the main thread gets to it, after the answer.
    EXPECT_FALSE(store.latestContext.has_value());
    QDeadlineTimer deadline(2000);
    // Runs the events queued for this thread, among them the hand-over to the store; exchange
    // handles none, which is why the store was still empty after the answer.
    while (!store.latestContext && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(store.latestContext.has_value());
    EXPECT_EQ(store.latestContext->activeCell, "B4");
    EXPECT_TRUE(log.lines().contains("Google Sheets context updated: cell=B4, field=Email, headers=2, confirmed=true"));
    bridge->stop();
}

TEST_F(LocalBridgeServerTest, StartAndStopFollowTheListener)
{
    log.clear();
    // A second start on a running server only logs; it reports neither a new listener nor a change
    // of state.
    server->start();
    EXPECT_EQ(text(log.lines()), text({"LocalBridgeServer.start() called", "LocalBridgeServer already running"}));

    log.clear();
    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(server->hasListener());
    EXPECT_EQ(log.lines().last(), "LocalBridgeServer stopped");
    // Nothing listens any more, so the connect fails and the reply is empty.
    EXPECT_FALSE(exchange(port, {"GET /health HTTP/1.1\r\n" + host + "\r\n"}).bytes.startsWith("HTTP"));

    // A port held by someone else: the start fails and a later start may try again.
    QTcpServer squatter;
    // Takes a free port and holds it, so that the start below has to fail.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    testsupport::ScopedEnv portEnv;
    portEnv.set("VENDRIGAL_BRIDGE_PORT", QByteArray::number(squatter.serverPort()));
    // The default options read the port from the environment, so the variable has to be set before
    // this call.
    LocalBridgeServer::Options options = LocalBridgeServer::defaultOptions(store);
    EXPECT_EQ(options.port, squatter.serverPort());
    LocalBridgeServer blocked(options, descriptors);
    log.clear();
    blocked.start();
    const QString portText = QString::number(squatter.serverPort());
    // The call, the port and the failure; a failed start must not log a ready state.
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines().at(1), "LocalBridgeServer starting on port " + portText);
    // Only the beginning is compared, as the rest gives the reason for the failure.
    EXPECT_TRUE(log.lines().at(2).startsWith("LocalBridgeServer failed: ")) << log.lines().at(2).toStdString();
    EXPECT_FALSE(blocked.isRunning());
    EXPECT_FALSE(blocked.hasListener());

    squatter.close();
    log.clear();
    // The same object is started again, which shows that the failed attempt left nothing behind to
    // block it.
    blocked.start();
    EXPECT_EQ(text(log.lines()), text({"LocalBridgeServer.start() called", "LocalBridgeServer starting on port " + portText,
                                        "LocalBridgeServer state changed: ready",
                                        "LocalBridgeServer ready on port " + portText}));
    EXPECT_TRUE(blocked.isRunning());
    blocked.stop();
}

} // namespace
