#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWaitCondition>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QThread;

namespace testsupport {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // the path with its query, as sent
    HttpHeaders headers; // in the order sent, names as sent
    QByteArray body; // decoded when it came chunked
    std::chrono::steady_clock::time_point arrived; // when the whole request was in
    int connection = 0; // numbers the connections from 1 in the order accepted

    QByteArray path() const; // the target without its query
    QByteArray query() const; // the part after '?', empty when none
    // Header lookups ignore the case of the name.
    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const; // the first value, empty when absent
    QList<QByteArray> headerValues(const QByteArray& name) const;

    bool operator==(const HttpRequest&) const = default;
};

// What the server sends back for one request. Content-Length is added unless the body goes chunked, the
// headers already carry one or the status never has a body (1xx, 204, 304); HEAD replies send no body.
struct HttpReply {
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay{0}; // wait before sending anything
    bool hang = false; // never answer; the connection stays open until the server ends
    bool drop = false; // close the connection without an answer (clients may retry on a fresh one)
    bool chunked = false; // send the body with Transfer-Encoding: chunked
    int dripBytes = 0; // when above 0, send the body this many bytes at a time ...
    std::chrono::milliseconds dripInterval{0}; // ... with this pause between the pieces

    static HttpReply ok(QByteArray body = {}, QByteArray contentType = "text/plain; charset=utf-8");
    static HttpReply json(QByteArray body);
    static HttpReply html(QByteArray body, QByteArray charset = "utf-8");
    static HttpReply withStatus(int status, QByteArray body = {});
    static HttpReply redirect(const QByteArray& location, int status = 302); // 301, 302, 303, 307, 308
    static HttpReply redirect(const QUrl& location, int status = 302);
    static HttpReply hanging();
    static HttpReply dropped();

    HttpReply& header(QByteArray name, QByteArray value);
    HttpReply& after(std::chrono::milliseconds wait);
    HttpReply& drip(int bytes, std::chrono::milliseconds interval);
    HttpReply& sendChunked();

    bool operator==(const HttpReply&) const = default;
};

using HttpResponder = std::function<HttpReply(const HttpRequest&)>;

// An HTTP/1.1 server on 127.0.0.1 for tests, scripted per route. Keep-alive, Connection: close, request
// bodies by Content-Length or chunked, and many connections at once all work.
//
// A route is a method and a path. A route path without '?' matches any query; one with '?' matches only
// that exact target and wins over the bare path. The method "*" matches every method. Per route, queued
// replies go out first, one per request, then the standing reply; requests no route answers get the
// fallback (404 by default).
//
// With OwnThread the server runs on its own thread, so it answers even while the test blocks; responders
// then run on that thread. Otherwise it answers whenever the test's thread pumps events.
class FakeHttpServer {
public:
    enum Threading { CallerThread, OwnThread };

    explicit FakeHttpServer(Threading threading = CallerThread);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    quint16 port() const { return port_; }
    QUrl url(const QString& path = QStringLiteral("/")) const; // path may carry a query

    void setReply(const QByteArray& method, const QByteArray& path, HttpReply reply);
    void setResponder(const QByteArray& method, const QByteArray& path, HttpResponder responder);
    void queueReply(const QByteArray& method, const QByteArray& path, HttpReply reply);
    void setFallback(HttpResponder responder);

    QList<HttpRequest> requests() const;
    int requestCount() const;
    int requestCount(const QByteArray& path) const; // matched as routes match
    int connectionCount() const; // connections accepted so far
    // Pumps the calling thread's events until n requests in all have come in; false when time ran out.
    bool waitForRequests(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    class Engine; // the sockets, on the server's thread
    struct Route {
        QByteArray method;
        QByteArray path;
        QList<HttpReply> queue;
        HttpResponder standing;
    };

    // Called by the engine on the server's thread.
    int acceptConnection();
    HttpReply answer(const HttpRequest& request);

    Route& route(const QByteArray& method, const QByteArray& path); // the caller holds mutex_
    Route* match(const HttpRequest& request); // the first route with a reply left; the caller holds mutex_

    mutable QMutex mutex_;
    QWaitCondition arrived_;
    QList<Route> routes_;
    HttpResponder fallback_;
    QList<HttpRequest> requests_;
    int connections_ = 0;

    std::unique_ptr<QThread> thread_;
    Engine* engine_ = nullptr;
    quint16 port_ = 0;
};

} // namespace testsupport
