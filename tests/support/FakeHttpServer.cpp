#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>

namespace testsupport {

namespace {

// 1 MiB (1048576 bytes). It is checked only while the blank line that ends the head has not
// arrived, so it does not limit bodies.
constexpr qsizetype maxHeadSize = 1 << 20;

QByteArray reasonPhrase(int status)
{
    static const std::map<int, QByteArray> phrases = {
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"}, {206, "Partial Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
        {408, "Request Timeout"}, {409, "Conflict"}, {413, "Content Too Large"}, {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    const auto found = phrases.find(status);
    return found != phrases.end() ? found->second : QByteArray("Status");
}

// Names compare without case, and repeated headers give all their values in the order they were
// sent.
QList<QByteArray> valuesOf(const HttpHeaders& headers, const QByteArray& name)
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

// Whether a comma-separated header such as Connection or Transfer-Encoding lists the token.
bool listsToken(const HttpHeaders& headers, const QByteArray& name, const QByteArray& token)
{
    for (const QByteArray& value : valuesOf(headers, name))
        for (const QByteArray& item : value.split(','))
            if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// A route path with a '?' must equal the whole target; one without it matches whatever the query.
// "/a" takes "/a?x=1", but "/a?x=1" does not take "/a".
bool pathMatches(const QByteArray& routePath, const HttpRequest& request)
{
    return routePath.contains('?') ? routePath == request.target : routePath == request.path();
}

enum class Parsed { Incomplete, Complete, Malformed };

// Decodes a chunked body that starts at `from`; sets `end` past the last chunk and its trailers.
Parsed parseChunked(const QByteArray& buffer, qsizetype from, QByteArray& body, qsizetype& end)
{
    // Positions count from the start of the buffer, so `end` can serve as the consumed length. For
    // "4\r\nWiki\r\n0\r\n\r\n" from 0: the size line ends at 1, the data is 3 to 6, the next size
    // line starts at 9, and `end` becomes 14.
    qsizetype pos = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parsed::Incomplete;
        bool ok = false;
        // The size is hexadecimal, and whatever follows a ';' (a chunk extension) is dropped.
        const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parsed::Malformed;
        pos = lineEnd + 2;
        if (size == 0) {
            // Without trailers the blank line follows the zero chunk directly. Otherwise trailer
            // lines run up to the next blank line; they are skipped, not added to the headers.
            if (buffer.mid(pos, 2) == "\r\n") {
                end = pos + 2;
                return Parsed::Complete;
            }
            const qsizetype trailersEnd = buffer.indexOf("\r\n\r\n", pos);
            if (trailersEnd < 0)
                return Parsed::Incomplete;
            end = trailersEnd + 4;
            return Parsed::Complete;
        }
        // The 2 is for the line end after the data: the chunk is not taken until that has arrived
        // as well.
        if (buffer.size() < pos + size + 2)
            return Parsed::Incomplete;
        if (buffer.mid(pos + size, 2) != "\r\n")
            return Parsed::Malformed;
        body.append(buffer.mid(pos, size));
        pos += size + 2;
    }
}

// Reads one request from the front of the buffer; sets `consumed` to its length when complete.
Parsed parseRequest(const QByteArray& buffer, HttpRequest& request, QByteArray& version, qsizetype& consumed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > maxHeadSize ? Parsed::Malformed : Parsed::Incomplete;
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return Parsed::Malformed;
    request.method = requestLine[0];
    request.target = requestLine[1];
    version = requestLine[2];
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Refuses a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0)
            return Parsed::Malformed;
        request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    request.body.clear();
    // Chunked coding goes before Content-Length, which is then not looked at.
    if (listsToken(request.headers, "Transfer-Encoding", "chunked"))
        return parseChunked(buffer, bodyStart, request.body, consumed);
    // No length means no body. With the head's end at 30 and a length of 5, the body starts at 34
    // and 39 bytes are consumed; anything after that belongs to the next request.
    const QByteArray lengthText = request.header("Content-Length");
    bool ok = true;
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0)
        return Parsed::Malformed;
    if (buffer.size() < bodyStart + length)
        return Parsed::Incomplete;
    request.body = buffer.mid(bodyStart, length);
    consumed = bodyStart + length;
    return Parsed::Complete;
}

// Either side can ask to close. Otherwise HTTP/1.1 keeps the connection open, and HTTP/1.0 closes
// it unless the client asked for keep-alive.
bool wantsClose(const HttpRequest& request, const QByteArray& version, const HttpReply& reply)
{
    if (listsToken(request.headers, "Connection", "close") || listsToken(reply.headers, "Connection", "close"))
        return true;
    return version == "HTTP/1.0" && !listsToken(request.headers, "Connection", "keep-alive");
}

QByteArray encodeChunk(const QByteArray& data)
{
    // The size is written in hexadecimal without a prefix: 26 bytes give "1a".
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// The reply as the pieces to write, the first at once and each further one after the drip interval.
QList<QByteArray> replyPieces(const HttpReply& reply, bool headRequest, bool close)
{
    // These statuses never carry a body, nor a length for one.
    const bool bodyless = reply.status < 200 || reply.status == 204 || reply.status == 304;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
    // Scripted headers go first, and each one generated below is left out when the script already
    // has that name, so a test can send a Content-Length of its own choosing.
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.chunked && valuesOf(reply.headers, "Transfer-Encoding").isEmpty())
        head += "Transfer-Encoding: chunked\r\n";
    if (!reply.chunked && !bodyless && valuesOf(reply.headers, "Content-Length").isEmpty())
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (close && valuesOf(reply.headers, "Connection").isEmpty())
        head += "Connection: close\r\n";
    head += "\r\n";
    // A reply to HEAD has kept the Content-Length of the body it leaves out, as the header was
    // added above.
    if (headRequest || bodyless)
        return {head};

    QList<QByteArray> pieces;
    // Without a drip size the whole body is one piece. With 4 bytes per drip, a 10-byte body goes
    // as 4, 4 and 2; when chunked, each piece is a chunk of its own.
    const qsizetype step = reply.dripBytes > 0 ? reply.dripBytes : qMax<qsizetype>(reply.body.size(), 1);
    for (qsizetype at = 0; at < reply.body.size(); at += step) {
        const QByteArray piece = reply.body.mid(at, step);
        pieces.append(reply.chunked ? encodeChunk(piece) : piece);
    }
    if (reply.chunked)
        pieces.append("0\r\n\r\n");
    // An empty body that is not chunked makes no pieces, so the head goes alone. The callers rely
    // on the list having at least one entry.
    if (pieces.isEmpty())
        return {head};
    pieces.first().prepend(head);
    if (reply.chunked && pieces.size() > 1) { // the closing chunk goes with the last piece of data
        const QByteArray last = pieces.takeLast();
        pieces.last() += last;
    }
    return pieces;
}

} // namespace

// Owns the listening socket and the connections; lives on the server's thread.
class FakeHttpServer::Engine : public QObject {
public:
    explicit Engine(FakeHttpServer& owner) : owner_(owner) {}

    quint16 listen()
    {
        auto* server = new QTcpServer(this);
        // One signal may stand for several waiting clients, so the loop takes them all.
        QObject::connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection())
                serve(socket);
        });
        if (!server->listen(QHostAddress::LocalHost, 0))
            qFatal("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(server->errorString()));
        return server->serverPort();
    }

    // Closes every socket, hanging ones included.
    void stop()
    {
        // A copy of the list, since each deletion takes the child out of the engine's own. This
        // must run on the engine's thread, where the sockets live.
        const QObjectList children = this->children();
        qDeleteAll(children);
    }

private:
    class Connection;
    void serve(QTcpSocket* socket);

    FakeHttpServer& owner_;
};

// One client connection: reads requests one after another and answers each in turn.
class FakeHttpServer::Engine::Connection : public QObject {
public:
    Connection(QTcpSocket* socket, int id, FakeHttpServer& owner, QObject* parent)
        : QObject(parent), socket_(socket), id_(id), owner_(owner)
    {
        // The socket came as a child of the QTcpServer. Taking it over ties its life to this
        // connection, whatever happens to the server first.
        socket_->setParent(this);
        QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] {
            buffer_ += socket_->readAll();
            next();
        });
        QObject::connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Bytes that came before readyRead was connected would raise no signal of their own, so
        // they are read here.
        buffer_ += socket_->readAll();
        next();
    }
    // The socket is a child and is deleted by ~QObject, after buffer_ and the other members are
    // gone. Cutting its signals first keeps its closing from calling back into this half-destroyed
    // object.
    ~Connection() override { QObject::disconnect(socket_, nullptr, this, nullptr); }

private:
    // Takes at most one request from the buffer and starts its reply. An incomplete request stays
    // there and is parsed again from its start when more bytes arrive. It runs on new data and
    // again after a finished reply, which is how requests sent back to back are answered in order.
    void next()
    {
        if (busy_)
            return;
        HttpRequest request;
        QByteArray version;
        qsizetype consumed = 0;
        switch (parseRequest(buffer_, request, version, consumed)) {
        case Parsed::Incomplete:
            return;
        case Parsed::Malformed:
            // busy_ stays set, so whatever else the client sends is not parsed. The 400 has no
            // body and is therefore a single piece.
            busy_ = true;
            socket_->write(replyPieces(HttpReply::withStatus(400), false, true).first());
            socket_->disconnectFromHost();
            return;
        case Parsed::Complete:
            break;
        }
        buffer_.remove(0, consumed);
        busy_ = true;
        request.arrived = std::chrono::steady_clock::now();
        request.connection = id_;
        const HttpReply reply = owner_.answer(request);
        // busy_ stays true and nothing is written: the connection stays open in silence, and later
        // requests on it wait in the buffer. This comes before the delay, which a hanging reply
        // ignores.
        if (reply.hang)
            return;
        const bool close = wantsClose(request, version, reply);
        // Everything the reply needs is copied, because it may run from a timer after next() has
        // returned. A drop also waits for the delay, then closes without writing.
        auto send = [this, reply, close, headRequest = request.method == "HEAD"] {
            if (reply.drop)
                socket_->disconnectFromHost();
            else
                write(replyPieces(reply, headRequest, close), reply.dripInterval, close);
        };
        // With `this` as the timer's context, the call is dropped if the connection is deleted
        // during the wait.
        if (reply.delay.count() > 0)
            QTimer::singleShot(reply.delay, this, send);
        else
            send();
    }

    // Sends one piece and sets a timer for the rest, so the event loop keeps running between
    // drips. busy_ is cleared only after the last piece; clearing it sooner would let the next
    // reply mix into this one.
    void write(QList<QByteArray> pieces, std::chrono::milliseconds interval, bool close)
    {
        socket_->write(pieces.takeFirst());
        if (!pieces.isEmpty()) {
            QTimer::singleShot(interval, this, [this, pieces, interval, close] { write(pieces, interval, close); });
            return;
        }
        busy_ = false;
        if (close)
            socket_->disconnectFromHost();
        else
            next();
    }

    QTcpSocket* socket_;
    int id_;
    FakeHttpServer& owner_;
    QByteArray buffer_;
    bool busy_ = false; // a request is being answered (or hangs); later ones wait in the buffer
};

void FakeHttpServer::Engine::serve(QTcpSocket* socket)
{
    new Connection(socket, owner_.acceptConnection(), owner_, this);
}

// ---- HttpRequest

QByteArray HttpRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    // Tells a header sent with an empty value from a missing one, which header() cannot: it gives
    // empty text for both.
    return !valuesOf(headers, name).isEmpty();
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    const QList<QByteArray> values = valuesOf(headers, name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> HttpRequest::headerValues(const QByteArray& name) const
{
    return valuesOf(headers, name);
}

// ---- HttpReply

HttpReply HttpReply::ok(QByteArray body, QByteArray contentType)
{
    HttpReply reply;
    reply.body = std::move(body);
    reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

HttpReply HttpReply::json(QByteArray body)
{
    return ok(std::move(body), "application/json");
}

HttpReply HttpReply::html(QByteArray body, QByteArray charset)
{
    // The charset is only named in the header; the body's bytes go out as given and must already
    // be in that encoding.
    return ok(std::move(body), "text/html; charset=" + charset);
}

HttpReply HttpReply::withStatus(int status, QByteArray body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

HttpReply HttpReply::redirect(const QByteArray& location, int status)
{
    // The location is sent as it stands, so a test can use a relative or malformed one; the QUrl
    // form encodes it first.
    return withStatus(status).header("Location", location);
}

HttpReply HttpReply::redirect(const QUrl& location, int status)
{
    return redirect(location.toEncoded(), status);
}

HttpReply HttpReply::hanging()
{
    HttpReply reply;
    reply.hang = true;
    return reply;
}

HttpReply HttpReply::dropped()
{
    HttpReply reply;
    reply.drop = true;
    return reply;
}

HttpReply& HttpReply::header(QByteArray name, QByteArray value)
{
    // Appends without replacing: setting Content-Type on a reply from json() sends the header
    // twice.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

HttpReply& HttpReply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

HttpReply& HttpReply::drip(int bytes, std::chrono::milliseconds interval)
{
    // Zero or fewer bytes sends the body in one go. The interval lies between pieces; the first
    // follows after() without a further wait.
    dripBytes = bytes;
    dripInterval = interval;
    return *this;
}

HttpReply& HttpReply::sendChunked()
{
    chunked = true;
    return *this;
}

// ---- FakeHttpServer

FakeHttpServer::FakeHttpServer(Threading threading)
    : fallback_([](const HttpRequest&) { return HttpReply::withStatus(404, "not found\n"); })
    , engine_(new Engine(*this))
{
    if (threading == CallerThread) {
        port_ = engine_->listen();
        return;
    }
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("FakeHttpServer"));
    // Moved before listen(), so the QTcpServer and its sockets are created on the server's thread.
    // The engine has no parent, which moveToThread() requires.
    engine_->moveToThread(thread_.get());
    thread_->start();
    // Blocks until the server is listening, so port_ is set and url() is usable when the
    // constructor returns. The new thread's event loop runs the call.
    QMetaObject::invokeMethod(engine_, [this] { port_ = engine_->listen(); }, Qt::BlockingQueuedConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    if (thread_) {
        QThread* here = QThread::currentThread();
        // The sockets must go on their own thread, and an object can only be moved away from the
        // thread it lives on, so both steps run there. Blocking makes sure they are done before
        // the thread is told to quit.
        QMetaObject::invokeMethod(engine_, [this, here] {
            engine_->stop();
            engine_->moveToThread(here); // so it is deleted on the thread it belongs to
        }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
    } else {
        engine_->stop();
    }
    delete engine_;
}

QUrl FakeHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

// Finds or adds the route, so a queue and a standing reply for the same method and path share one
// entry. Call it with mutex_ held, and use the reference at once: a later append may move the
// entries.
FakeHttpServer::Route& FakeHttpServer::route(const QByteArray& method, const QByteArray& path)
{
    for (Route& existing : routes_)
        if (existing.method == method && existing.path == path)
            return existing;
    routes_.append(Route{method, path, {}, {}});
    return routes_.last();
}

void FakeHttpServer::setReply(const QByteArray& method, const QByteArray& path, HttpReply reply)
{
    setResponder(method, path, [reply](const HttpRequest&) { return reply; });
}

void FakeHttpServer::setResponder(const QByteArray& method, const QByteArray& path, HttpResponder responder)
{
    QMutexLocker lock(&mutex_);
    // Replaces the standing answer only; replies already queued on the route are still given
    // first.
    route(method, path).standing = std::move(responder);
}

void FakeHttpServer::queueReply(const QByteArray& method, const QByteArray& path, HttpReply reply)
{
    QMutexLocker lock(&mutex_);
    route(method, path).queue.append(std::move(reply));
}

void FakeHttpServer::setFallback(HttpResponder responder)
{
    QMutexLocker lock(&mutex_);
    fallback_ = std::move(responder);
}

// The nesting of the loops sets the rank: for GET "/a?x=1", a "*" route on "/a?x=1" beats a GET
// route on "/a". A route whose queue has run out and that has no standing answer is passed over,
// so a less exact route or the fallback can step in. The pointer is good only while the caller
// holds mutex_.
FakeHttpServer::Route* FakeHttpServer::match(const HttpRequest& request)
{
    // An exact target beats a bare path, and the request's own method beats "*".
    for (const bool exactTarget : {true, false})
        for (const QByteArray& method : {request.method, QByteArray("*")})
            for (Route& candidate : routes_)
                if (candidate.method == method && candidate.path.contains('?') == exactTarget
                    && pathMatches(candidate.path, request) && (!candidate.queue.isEmpty() || candidate.standing))
                    return &candidate;
    return nullptr;
}

HttpReply FakeHttpServer::answer(const HttpRequest& request)
{
    HttpResponder responder;
    std::optional<HttpReply> queued;
    {
        QMutexLocker lock(&mutex_);
        // Recorded before a reply is chosen, so requests that are delayed, dropped, left hanging
        // or not scripted count too.
        requests_.append(request);
        arrived_.wakeAll();
        if (Route* found = match(request)) {
            if (!found->queue.isEmpty())
                queued = found->queue.takeFirst();
            else
                responder = found->standing;
        } else {
            responder = fallback_;
        }
    }
    // Outside the lock, so a responder may look at the server.
    return queued ? *queued : responder(request);
}

int FakeHttpServer::acceptConnection()
{
    QMutexLocker lock(&mutex_);
    // The new count doubles as the connection's id, so requests with the same id came over one
    // kept-open connection.
    return ++connections_;
}

QList<HttpRequest> FakeHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

int FakeHttpServer::requestCount() const
{
    QMutexLocker lock(&mutex_);
    return int(requests_.size());
}

int FakeHttpServer::requestCount(const QByteArray& path) const
{
    QMutexLocker lock(&mutex_);
    return int(std::count_if(requests_.begin(), requests_.end(),
                             [&](const HttpRequest& request) { return pathMatches(path, request); }));
}

int FakeHttpServer::connectionCount() const
{
    QMutexLocker lock(&mutex_);
    return connections_;
}

// Counts all recorded requests, those from before the call included, so n is a total and not a
// number of new ones. It gives false once the time is up.
bool FakeHttpServer::waitForRequests(int n, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QMutexLocker lock(&mutex_);
    while (requests_.size() < n) {
        if (deadline.hasExpired())
            return false;
        // The events pumped here may run answer() on this very thread, which takes mutex_; holding
        // it would deadlock. The count is tested again after relocking, as a request may have come
        // in between and its wake-up would be missed.
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        lock.relock();
        // Another thread's server wakes this at once; on this thread it is a short pause between pumps.
        if (requests_.size() < n)
            arrived_.wait(&mutex_, QDeadlineTimer(std::min<qint64>(5, qMax<qint64>(0, deadline.remainingTime()))));
    }
    return true;
}

} // namespace testsupport
