/*
 * Takes spreadsheet selections that a browser page or local program posts as JSON over loopback
 * HTTP and passes the decoded context to a callback. start() sets up a thread with a Worker, which
 * owns the listener and makes a Connection for each socket within the connection limit. A
 * Connection offers its whole buffer to respond() until that returns an answer, then sends it and
 * closes. respond() checks host, origin and size before processRequest() decodes the body. start()
 * and stop() wait for the Worker, so neither may be called on the bridge thread.
 */
#include "smartfill/LocalBridgeServer.h"

#include "app/DevConfig.h"
#include "platform/Log.h"
#include "smartfill/GoogleSheetsContextStore.h"
#include "smartfill/HttpRequestParser.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using platform::Log;

namespace {

const QByteArray healthBody = R"({ "ok": true, "service": "Vendrigal LocalBridgeServer" })";
const QByteArray acceptedBody = R"({ "ok": true })";
const QByteArray notFoundBody = R"({"error":"not found"})";
const QByteArray noBodyBody = R"({"error":"no body"})";
const QByteArray invalidJsonBody = R"({"error":"invalid json"})";
const QByteArray badRequestBody = R"({"error":"bad request"})";
const QByteArray forbiddenBody = R"({"error":"forbidden"})";
const QByteArray tooLargeBody = R"({"error":"request too large"})";
const QByteArray badLengthBody = R"({"error":"invalid content length"})";

// Looked up with contains(), so what follows the path in the request line, such as the HTTP
// version, does not matter.
const QString liveSelectionPost = QStringLiteral("POST /google-sheets/live-selection");

// The response of the wire format. The allowed origin of a browser request is reflected; a request
// without Origin (a local program) gets no CORS origin at all.
QByteArray response(const char* status, const QByteArray& body, const QString& origin)
{
    QByteArray text = QByteArrayLiteral("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n";
    if (!origin.isEmpty())
        text += "Access-Control-Allow-Origin: " + origin.toUtf8() + "\r\n";
    // The length counts bytes of the encoded body, not characters. Connection: close matches
    // Connection, which answers once and never reads a second request.
    text += "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
            "Access-Control-Allow-Private-Network: true\r\n"
            "Content-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return text;
}

// The start of a body for the log; an incomplete character at the cut is left out.
QString bodyPreview(const QByteArray& body)
{
    // The decoder keeps state, so a character split by the 600-byte cut stays pending instead of
    // counting as an error; only bytes that are wrong in themselves set hasError().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body.left(600));
    return decoder.hasError() ? QStringLiteral("<body is not valid UTF-8>") : text;
}

void deliverToStore(const GoogleSheetsContext& context)
{
    // Called on the bridge thread, so the lambda takes its own copy of the context and the store
    // is updated later, in the application object's thread. Without an application object the
    // context is dropped.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [context] { GoogleSheetsContextStore::shared().update(context); }, Qt::QueuedConnection);
    }
}

// One accepted connection: collects the request, answers once, closes. Lives on the bridge thread.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, const LocalBridgeServer& server, std::chrono::milliseconds idleTimeout,
               qsizetype maxRequestBytes, QObject* parent)
        : QObject(parent)
        , socket_(socket)
        , server_(server)
        , maxRequestBytes_(maxRequestBytes)
    {
        // The socket starts as a child of the listener. Taking it over lets an open connection
        // outlive dropListener().
        socket_->setParent(this);
        idle_.setSingleShot(true);
        idle_.setInterval(idleTimeout);
        connect(&idle_, &QTimer::timeout, this, [this] { close(); });
        connect(socket_, &QTcpSocket::readyRead, this, [this] { receive(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { close(); });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A peer that closes is no error; errors after the answer was sent are ignored.
            if (!answered_ && error != QAbstractSocket::RemoteHostClosedError)
                Log::line(QStringLiteral("Bridge Server read error: ") + socket_->errorString());
            close();
        });
        idle_.start();
        // Bytes may have arrived before readyRead was connected, and no signal would report those
        // again.
        receive();
    }

private:
    void receive()
    {
        // Later bytes are drained and dropped. The idle timer is not restarted here, so a peer
        // that keeps sending cannot hold the connection open.
        if (answered_) {
            socket_->readAll();
            return;
        }
        // Never hold more than one byte past the limit: that is enough to know the request is too large.
        const qint64 room = maxRequestBytes_ + 1 - buffer_.size();
        // With a limit of 1000 and 900 bytes held, room is 101, so the buffer stops at 1001. At
        // that size respond() always has an answer, because any request that fits the limit is
        // complete by then.
        if (room > 0 && socket_->bytesAvailable() > 0) {
            buffer_ += socket_->read(room);
            // Restarted at each read, so the timeout measures silence and not the length of the
            // whole request.
            idle_.start();
        }
        if (const auto answer = server_.respond(buffer_)) {
            // Set before writing, so that signals raised while sending or closing cannot lead to a
            // second answer. disconnectFromHost() first sends what is still queued; the
            // disconnected signal then runs close().
            answered_ = true;
            buffer_.clear();
            socket_->write(*answer);
            socket_->disconnectFromHost();
        }
    }

    void close()
    {
        // abort() can emit disconnected at once and re-enter this method, so the flag is set
        // before it. deleteLater() is needed because the caller is a signal of the socket or timer
        // this object owns.
        if (closed_)
            return;
        closed_ = true;
        idle_.stop();
        socket_->abort();
        deleteLater();
    }

    QTcpSocket* socket_;
    const LocalBridgeServer& server_;
    qsizetype maxRequestBytes_;
    QByteArray buffer_;
    QTimer idle_;
    bool answered_ = false;
    bool closed_ = false;
};

} // namespace

// The listener and its connections, on the bridge thread.
class LocalBridgeServer::Worker : public QObject {
public:
    explicit Worker(LocalBridgeServer& server)
        : server_(server)
    {
    }

    // Returns the error text, or none once listening.
    std::optional<QString> listen()
    {
        // Must run on the bridge thread, since the listener becomes a child of this object.
        // start() is blocked meanwhile, so port_ can be written here.
        auto* listener = new QTcpServer(this);
        if (!listener->listen(QHostAddress::LocalHost, server_.options_.port)) {
            const QString error = listener->errorString();
            delete listener;
            return error;
        }
        listener_ = listener;
        // If the options ask for port 0, the system picks one. isAllowedHost() compares against
        // this real port.
        server_.port_ = listener->serverPort();
        connect(listener, &QTcpServer::newConnection, this, [this] { acceptConnections(); });
        connect(listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            // Copied first, because dropListener() clears listener_.
            const QString error = listener_->errorString();
            Log::line(QStringLiteral("LocalBridgeServer state changed: failed(") + error + u')');
            dropListener();
            server_.listenerFailed(error);
        });
        return std::nullopt;
    }

    void cancel()
    {
        if (!listener_)
            return;
        dropListener();
        Log::line(QStringLiteral("LocalBridgeServer state changed: cancelled"));
    }

private:
    void acceptConnections()
    {
        while (listener_ && listener_->hasPendingConnections()) {
            QTcpSocket* socket = listener_->nextPendingConnection();
            // Over the limit the socket is cut without an HTTP answer, so a waiting client sees a
            // closed connection and not a status code.
            if (openConnections_ >= server_.options_.maxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++openConnections_;
            auto* connection =
                new Connection(socket, server_, server_.options_.idleTimeout, server_.options_.maxRequestBytes, this);
            // The count falls when the object is destroyed, not when its socket closes, so
            // connections still being torn down count towards the limit.
            connect(connection, &QObject::destroyed, this, [this] { --openConnections_; });
        }
    }

    void dropListener()
    {
        // Accepted connections carry on. The listener is deleted later because this can run inside
        // its own acceptError signal.
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }

    LocalBridgeServer& server_;
    QTcpServer* listener_ = nullptr;
    int openConnections_ = 0;
};

LocalBridgeServer::Options LocalBridgeServer::defaultOptions()
{
    Options options;
    bool ok = false;
    // Text that is no number, 0, or a value such as 70000 leaves the default port in place.
    const uint port = qEnvironmentVariable("VENDRIGAL_BRIDGE_PORT").toUInt(&ok);
    if (ok && port > 0 && port <= 65535)
        options.port = quint16(port);
    return options;
}

LocalBridgeServer& LocalBridgeServer::shared()
{
    static LocalBridgeServer instance;
    return instance;
}

LocalBridgeServer::LocalBridgeServer(Options options)
    : options_(std::move(options))
    , port_(options_.port)
{
    // A callback supplied in the options runs on the bridge thread and must do its own hand-over
    // to other threads, as deliverToStore does.
    if (!options_.deliver)
        options_.deliver = deliverToStore;
    Log::line(QStringLiteral("LocalBridgeServer init"));
}

LocalBridgeServer::~LocalBridgeServer()
{
    // The finished signal deletes the worker with its listener and connections. wait() lets that
    // end before the members they refer to are destroyed.
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
}

void LocalBridgeServer::start()
{
    Log::line(QStringLiteral("LocalBridgeServer.start() called"));
    if (hasListener_) {
        Log::line(QStringLiteral("LocalBridgeServer already running"));
        return;
    }
    Log::line(QStringLiteral("LocalBridgeServer starting on port ") + QString::number(options_.port));
    // Thread and worker are made once and survive stop(), so a later start() only listens again.
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("com.vendrigal.LocalBridgeServer"));
        worker_ = new Worker(*this);
        worker_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
    }
    std::optional<QString> error;
    // Blocking is what allows the lambda to write to a local variable of this call, and makes
    // port_ ready to read afterwards.
    QMetaObject::invokeMethod(worker_, [&] { error = worker_->listen(); }, Qt::BlockingQueuedConnection);
    if (error) {
        listenerFailed(*error);
        return;
    }
    hasListener_ = true;
    Log::line(QStringLiteral("LocalBridgeServer state changed: ready"));
    isRunning_ = true;
    Log::line(QStringLiteral("LocalBridgeServer ready on port ") + QString::number(port_));
}

void LocalBridgeServer::stop()
{
    // The listener is closed when this returns, while the thread and any accepted connections go
    // on.
    if (worker_)
        QMetaObject::invokeMethod(worker_, [this] { worker_->cancel(); }, Qt::BlockingQueuedConnection);
    hasListener_ = false;
    isRunning_ = false;
    Log::line(QStringLiteral("LocalBridgeServer stopped"));
}

void LocalBridgeServer::listenerFailed(const QString& error)
{
    // Clearing both flags lets a later start() try again instead of reporting that the server
    // already runs.
    isRunning_ = false;
    hasListener_ = false;
    Log::line(QStringLiteral("LocalBridgeServer failed: ") + error);
}

bool LocalBridgeServer::isAllowedHost(const QString& host) const
{
    // The port is required: with port 5000, "LOCALHOST:5000" passes and "localhost" does not. A
    // web page reached through another name that resolves to this machine still sends that name,
    // and is refused.
    const QString port = u':' + QString::number(port_);
    const QString lowered = host.toLower();
    return lowered == QStringLiteral("127.0.0.1") + port || lowered == QStringLiteral("localhost") + port
        || lowered == QStringLiteral("[::1]") + port;
}

bool LocalBridgeServer::isAllowedOrigin(const QString& origin) const
{
    static const QRegularExpression extension(QStringLiteral("^(chrome-extension|moz-extension)://[A-Za-z0-9._-]+$"));
    return origin == u"https://docs.google.com" || extension.match(origin).hasMatch()
        || options_.extraAllowedOrigins.contains(origin);
}

std::optional<QByteArray> LocalBridgeServer::respond(const QByteArray& received) const
{
    // Parses from the first byte on every call, as nothing is kept between calls. An empty result
    // means more bytes are needed.
    const auto [status, head] = HttpRequestParser::parse(received);
    if (status == HttpRequestParser::Status::incomplete) {
        if (received.size() > options_.maxRequestBytes)
            return response("413 Payload Too Large", tooLargeBody, {});
        return std::nullopt;
    }
    if (status == HttpRequestParser::Status::malformed)
        return response("400 Bad Request", badRequestBody, {});

    // Exactly one Host is required, whereas Origin may be absent. Both are checked on the head
    // alone, so a refused request is answered without waiting for its body, and without a CORS
    // origin.
    const QStringList hosts = head.values(QStringLiteral("Host"));
    if (hosts.size() != 1 || !isAllowedHost(hosts.first())) {
        Log::line(QStringLiteral("LocalBridgeServer refused request: host not allowed"));
        return response("403 Forbidden", forbiddenBody, {});
    }
    const QStringList origins = head.values(QStringLiteral("Origin"));
    if (origins.size() > 1 || (origins.size() == 1 && !isAllowedOrigin(origins.first()))) {
        Log::line(QStringLiteral("LocalBridgeServer refused request: origin not allowed"));
        return response("403 Forbidden", forbiddenBody, {});
    }
    const QString origin = origins.value(0);

    // Health checks and preflights are answered before the length checks, so their bodies are
    // neither awaited nor read.
    if (head.requestLine.contains(QStringLiteral("GET /health")))
        return response("200 OK", healthBody, origin);
    if (head.requestLine.contains(QStringLiteral("OPTIONS /google-sheets/live-selection"))) {
        Log::line(QStringLiteral("Google Sheets bridge CORS preflight received"));
        return response("204 No Content", {}, origin);
    }

    if (head.hasInvalidContentLength)
        return response("400 Bad Request", badLengthBody, origin);
    // Subtracting avoids the overflow that adding a huge declared length to the offset could
    // cause. With a limit of 1000 and a body at offset 200, 800 passes and 801 is refused.
    if (head.contentLength > options_.maxRequestBytes - head.bodyOffset)
        return response("413 Payload Too Large", tooLargeBody, origin);
    if (received.size() - head.bodyOffset < head.contentLength)
        return std::nullopt;
    // Bytes beyond the declared length are cut off.
    return processRequest(head.requestLine, received.mid(head.bodyOffset, head.contentLength), origin);
}

QByteArray LocalBridgeServer::processRequest(const QString& requestLine, const QByteArray& body,
                                             const QString& origin) const
{
    if (!requestLine.contains(liveSelectionPost))
        return response("404 Not Found", notFoundBody, origin);
    if (body.isEmpty())
        return response("400 Bad Request", noBodyBody, origin);

    GoogleSheetsContext context;
    try {
        context = decodeGoogleSheetsContext(body);
    } catch (const GoogleSheetsContextDecodingError& error) {
        QString line = QStringLiteral("Invalid Google Sheets bridge JSON received: ") + QString::fromUtf8(error.what());
        // The body holds sheet contents, so it reaches the log only while the debug menu is
        // enabled.
        if (DevConfig::isDebugMenuEnabled())
            line += QStringLiteral(", bodyPreview=") + bodyPreview(body);
        Log::line(line);
        return response("400 Bad Request", invalidJsonBody, origin);
    }
    Log::line(QStringLiteral("Google Sheets bridge payload received: bytes=") + QString::number(body.size())
              + QStringLiteral(", cell=") + context.activeCell + QStringLiteral(", field=")
              + context.fieldName.value_or(QStringLiteral("nil")) + QStringLiteral(", headers=")
              + QString::number(context.neighboringHeaders.size()));
    // The 200 answer means the context was handed over; with the default callback the store may
    // not have been updated yet.
    options_.deliver(context);
    return response("200 OK", acceptedBody, origin);
}

GoogleSheetsContext LocalBridgeServer::decodeGoogleSheetsContext(const QByteArray& body)
{
    try {
        return GoogleSheetsContext::decode(body);
    } catch (const GoogleSheetsContextDecodingError&) {
        if (auto fallback = GoogleSheetsContext::decodeFlexible(body)) {
            Log::line(QStringLiteral("Google Sheets bridge decoded with flexible fallback"));
            return *fallback;
        }
        // Rethrows the strict decoder's error, so the log tells why the regular format failed.
        throw;
    }
}
