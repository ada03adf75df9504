#include "smartfill/bridge/LocalBridgeServer.h"

#include "platform/Log.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

using platform::Log;

namespace {

// The bridge thread keeps its own time for idle connections: the program's scheduler serves the main
// thread only.
using Clock = std::chrono::steady_clock;

void deliverToStore(const GoogleSheetsContext& context)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [context] { GoogleSheetsContextStore::shared().update(context); }, Qt::QueuedConnection);
    }
}

} // namespace

// The listener and its connections, on the bridge thread. Connections are plain descriptors rather than
// QTcpSocket objects: a request usually arrives whole with its connection and is answered at once,
// without any per-connection object; only a request that comes in pieces gets a read notifier. Every
// receive and send is non-blocking (MSG_DONTWAIT), so the descriptors need no mode change.
class LocalBridgeServer::Worker : public QObject {
public:
    explicit Worker(LocalBridgeServer& server)
        : server_(server)
    {
        sweep_->setInterval(std::max(server_.options_.idleTimeout / 4, std::chrono::milliseconds(10)));
        connect(sweep_, &QTimer::timeout, this, [this] { dropIdleConnections(); });
    }

    ~Worker() override
    {
        for (auto& [fd, connection] : connections_)
            ::close(int(fd));
    }

    // Returns the error text, or none once listening.
    std::optional<QString> listen()
    {
        auto* listener = new Listener(this);
        listener->onIncoming = [this](qintptr fd) { accept(fd); };
        listener->setListenBacklogSize(SOMAXCONN);
        if (!listener->listen(QHostAddress::LocalHost, server_.options_.port)) {
            const QString error = listener->errorString();
            delete listener;
            return error;
        }
        listener_ = listener;
        server_.handler_.setPort(listener->serverPort());
        connect(listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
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
    class Listener : public QTcpServer {
    public:
        using QTcpServer::QTcpServer;
        std::function<void(qintptr)> onIncoming;

    protected:
        void incomingConnection(qintptr fd) override { onIncoming(fd); }
    };

    struct Connection {
        QByteArray buffer;
        QSocketNotifier* notifier = nullptr;
        Clock::time_point lastActivity;
        // Answered; what the client still sends is read and dropped until it closes.
        bool draining = false;
    };

    enum class Next { wait, close };

    void accept(qintptr fd)
    {
        if (int(connections_.size()) >= server_.options_.maxConnections) {
            ::close(int(fd));
            return;
        }
        Connection connection;
        connection.lastActivity = Clock::now();
        if (serve(fd, connection) == Next::close) {
            ::close(int(fd));
            return;
        }
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.notifier, &QSocketNotifier::activated, this, [this, fd] { readable(fd); });
        connections_.emplace(fd, std::move(connection));
        if (!sweep_->isActive())
            sweep_->start();
    }

    void readable(qintptr fd)
    {
        const auto it = connections_.find(fd);
        if (it != connections_.end() && serve(fd, it->second) == Next::close)
            closeConnection(it);
    }

    // Reads what has arrived and answers once the request allows it.
    Next serve(qintptr fd, Connection& connection)
    {
        const qsizetype limit = server_.options_.maxRequestBytes + 1;
        std::optional<QByteArray> answer;
        bool assessed = true; // the buffer has not grown since it was last looked at
        bool finished = false;
        bool drained = false;
        char chunk[65536];
        while (connection.draining || connection.buffer.size() < limit) {
            const qsizetype room = connection.draining ? qsizetype(sizeof chunk)
                                                       : std::min<qsizetype>(sizeof chunk, limit - connection.buffer.size());
            const ssize_t n = ::recv(int(fd), chunk, size_t(room), MSG_DONTWAIT);
            if (n > 0) {
                connection.lastActivity = Clock::now();
                if (connection.draining)
                    continue;
                connection.buffer.append(chunk, n);
                assessed = false;
                // A short read has usually emptied the socket: answer without asking it again.
                if (n < room) {
                    answer = server_.handler_.respond(connection.buffer);
                    assessed = true;
                    if (answer) {
                        drained = true;
                        break;
                    }
                }
                continue;
            }
            if (n == 0) {
                finished = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                drained = true;
                break;
            }
            // A peer that resets or aborts is no error; errors after the answer are ignored.
            if (errno != ECONNRESET && errno != ECONNABORTED && !connection.draining)
                Log::line(QStringLiteral("Bridge Server read error: ") + QString::fromLocal8Bit(std::strerror(errno)));
            return Next::close;
        }
        if (connection.draining)
            return finished ? Next::close : Next::wait;

        if (!assessed)
            answer = server_.handler_.respond(connection.buffer);
        if (answer) {
            connection.buffer.clear();
            // A fresh connection's send buffer holds the short answer whole; a failed send is not retried.
            (void)::send(int(fd), answer->constData(), size_t(answer->size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (finished || drained)
                return Next::close;
            // Unread bytes remain: closing now would reset the connection and could lose the answer.
            ::shutdown(int(fd), SHUT_WR);
            connection.draining = true;
            return Next::wait;
        }
        // A peer that stops sending before its request is complete gets no answer.
        return finished ? Next::close : Next::wait;
    }

    void closeConnection(std::map<qintptr, Connection>::iterator it)
    {
        if (QSocketNotifier* notifier = it->second.notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        ::close(int(it->first));
        connections_.erase(it);
        if (connections_.empty())
            sweep_->stop();
    }

    void dropIdleConnections()
    {
        const auto cutoff = Clock::now() - server_.options_.idleTimeout;
        for (auto it = connections_.begin(); it != connections_.end();) {
            const auto current = it++;
            if (current->second.lastActivity <= cutoff)
                closeConnection(current);
        }
    }

    void dropListener()
    {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }

    LocalBridgeServer& server_;
    Listener* listener_ = nullptr;
    std::map<qintptr, Connection> connections_;
    // A child, so that it moves to the bridge thread with the worker.
    QTimer* sweep_ = new QTimer(this);
};

LocalBridgeServer::Options LocalBridgeServer::defaultOptions()
{
    Options options;
    bool ok = false;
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
    , handler_(options_.port, options_.maxRequestBytes, options_.extraAllowedOrigins,
               options_.deliver ? options_.deliver : deliverToStore)
{
    Log::line(QStringLiteral("LocalBridgeServer init"));
}

LocalBridgeServer::~LocalBridgeServer()
{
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
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("com.vendrigal.LocalBridgeServer"));
        worker_ = new Worker(*this);
        worker_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
    }
    std::optional<QString> error;
    QMetaObject::invokeMethod(worker_, [&] { error = worker_->listen(); }, Qt::BlockingQueuedConnection);
    if (error) {
        listenerFailed(*error);
        return;
    }
    hasListener_ = true;
    Log::line(QStringLiteral("LocalBridgeServer state changed: ready"));
    isRunning_ = true;
    Log::line(QStringLiteral("LocalBridgeServer ready on port ") + QString::number(port()));
}

void LocalBridgeServer::stop()
{
    if (worker_)
        QMetaObject::invokeMethod(worker_, [this] { worker_->cancel(); }, Qt::BlockingQueuedConnection);
    hasListener_ = false;
    isRunning_ = false;
    Log::line(QStringLiteral("LocalBridgeServer stopped"));
}

void LocalBridgeServer::listenerFailed(const QString& error)
{
    isRunning_ = false;
    hasListener_ = false;
    Log::line(QStringLiteral("LocalBridgeServer failed: ") + error);
}

