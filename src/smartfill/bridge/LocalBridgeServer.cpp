#include "smartfill/bridge/LocalBridgeServer.h"

#include "platform/runtime/DescriptorBudget.h"
#include "platform/runtime/Log.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::Log;

namespace {

// The bridge thread keeps its own time for the connections' deadlines: the program's scheduler serves
// the main thread only.
using Clock = std::chrono::steady_clock;

std::function<void(const GoogleSheetsContext&)> deliveryTo(GoogleSheetsContextStore& store)
{
    return [&store](const GoogleSheetsContext& context) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [&store, context] { store.update(context); }, Qt::QueuedConnection);
    };
}

} // namespace

// The listener and its connections, on the bridge thread. Connections are plain descriptors rather than
// QTcpSocket objects: a request usually arrives whole with its connection and is answered at once,
// without any per-connection object. The listening socket and every connection that must wait sit in
// one epoll set, watched by a single notifier, so no notifier is made or removed per connection (a
// descriptor number is reused as soon as it is closed). Every socket is non-blocking.
class LocalBridgeServer::Worker : public QObject {
public:
    explicit Worker(LocalBridgeServer& server)
        : server_(server)
        , epoll_(::epoll_create1(EPOLL_CLOEXEC))
    {
        if (epoll_ >= 0) {
            events_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
            connect(events_, &QSocketNotifier::activated, this, [this] { dispatch(); });
        }
        sweep_->setInterval(std::clamp(server_.options_.requestTimeout / 10, std::chrono::milliseconds(10),
                                       std::chrono::milliseconds(1000)));
        connect(sweep_, &QTimer::timeout, this, [this] { dropExpiredConnections(); });
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, [this] { resumeAccepting(); });
        refusalFlush_->setSingleShot(true);
        connect(refusalFlush_, &QTimer::timeout, this, [this] { flushRefusals(); });
    }

    ~Worker() override
    {
        for (auto& [fd, connection] : connections_)
            ::close(int(fd));
        if (listener_ >= 0)
            ::close(listener_);
        if (epoll_ >= 0)
            ::close(epoll_);
    }

    // Returns the error text, or none once listening.
    std::optional<QString> listen()
    {
        if (epoll_ < 0)
            return systemError();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return systemError();
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server_.options_.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The longest queue the system allows: a burst of connections waits there instead of being
        // dropped and retried by the client a second later.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || !watch(fd)) {
            const QString error = systemError();
            ::close(fd);
            return error;
        }
        listener_ = fd;
        server_.handler_.setPort(ntohs(address.sin_port));
        return std::nullopt;
    }

    void cancel()
    {
        if (listener_ < 0)
            return;
        dropListener();
        Log::line(QStringLiteral("LocalBridgeServer state changed: cancelled"));
    }

private:
    struct Connection {
        BridgeRequestHandler::Request request;
        Clock::time_point acceptedAt;
        // Answered; what the client still sends is read and dropped until it closes.
        bool draining = false;
        qint64 drained = 0;
    };
    using Connections = std::map<qintptr, Connection>;

    enum class Next { wait, close };

    static QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

    bool watch(int fd)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
    }

    void unwatch(int fd) { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

    // Handles what the epoll set reports; it is level-triggered, so whatever is left is reported again.
    void dispatch()
    {
        epoll_event ready[64];
        const int count = ::epoll_wait(epoll_, ready, 64, 0);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener_)
                acceptPending();
            else
                readable(fd);
        }
        if (!refusalFlush_->isActive())
            flushRefusals();
    }

    // Refusals held back are counted in the log once their time ends, whether or not more come.
    void flushRefusals()
    {
        if (const auto next = server_.handler_.flushRefusals())
            refusalFlush_->start(std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                                            *next - BridgeRequestHandler::Clock::now())));
    }

    // Takes a batch of waiting connections; the rest are reported again, after the connections that
    // are ready to be read have had their turn.
    void acceptPending()
    {
        for (int batch = 0; listener_ >= 0 && batch < 64; ++batch) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                retryDelay_ = std::chrono::milliseconds(0);
                accept(fd);
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // The client gave up, or a rule refused it: the next one may be fine.
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO || errno == EPERM)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pauseAccepting();
                return;
            }
            const QString error = systemError();
            Log::line(QStringLiteral("LocalBridgeServer state changed: failed(") + error + u')');
            dropListener();
            server_.listenerFailed(error);
            return;
        }
    }

    // Out of descriptors or memory: the waiting connections stay in the listen queue while the
    // listener rests, rather than being asked for again and again at full speed.
    void pauseAccepting()
    {
        if (retryDelay_.count() == 0)
            Log::line(QStringLiteral("LocalBridgeServer accept paused: ") + systemError()
                      + QStringLiteral("; retrying after 10 ms, then up to 1 s"));
        retryDelay_ = std::clamp(retryDelay_ * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        unwatch(listener_);
        retry_->start(retryDelay_);
    }

    void resumeAccepting()
    {
        if (listener_ >= 0)
            watch(listener_);
    }

    void accept(int fd)
    {
        Connection connection;
        connection.acceptedAt = Clock::now();
        if (serve(fd, connection) == Next::close) {
            ::close(fd);
            return;
        }
        // A connection that waits keeps its descriptor, from what the network peers share.
        if (int(connections_.size()) >= server_.options_.maxConnections || !server_.descriptors_.mayKeep()) {
            if (connections_.empty()) {
                ::close(fd);
                logNoRoom();
                return;
            }
            closeConnection(oldestConnection());
        }
        if (!watch(fd)) {
            ::close(fd);
            return;
        }
        connections_.emplace(fd, std::move(connection));
        if (!sweep_->isActive())
            sweep_->start();
    }

    // At most one line in the refusals' time, the next saying how many were left out.
    void logNoRoom()
    {
        const Clock::time_point now = Clock::now();
        if (lastNoRoomLine_ && now - *lastNoRoomLine_ < server_.options_.refusalLogInterval) {
            ++noRoomHeldBack_;
            return;
        }
        QString line = QStringLiteral("LocalBridgeServer closed a connection: no file descriptor is free for it (")
            + server_.descriptors_.shortage() + u')';
        if (noRoomHeldBack_ > 0)
            line += QStringLiteral(" (%1 more since the last such line, not logged)").arg(noRoomHeldBack_);
        Log::line(line);
        lastNoRoomLine_ = now;
        noRoomHeldBack_ = 0;
    }

    Connections::iterator oldestConnection()
    {
        return std::min_element(connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
            return a.second.acceptedAt < b.second.acceptedAt;
        });
    }

    void readable(int fd)
    {
        const auto it = connections_.find(fd);
        if (it == connections_.end())
            unwatch(fd);
        else if (serve(fd, it->second) == Next::close)
            closeConnection(it);
    }

    // Reads what has arrived and answers once the request allows it. A connection past its deadline is
    // closed whatever it sends; one answered early is read and dropped for a while, so that closing it
    // does not reset the answer away.
    Next serve(qintptr fd, Connection& connection)
    {
        if (Clock::now() - connection.acceptedAt > server_.options_.requestTimeout)
            return Next::close;
        const qsizetype limit = server_.options_.maxRequestBytes + 1;
        QByteArray& buffer = connection.request.received;
        std::optional<BridgeRequestHandler::Answer> answer;
        bool assessed = true; // the buffer has not grown since it was last looked at
        bool finished = false;
        bool drained = false;
        qint64 readNow = 0;
        char chunk[65536];
        while (connection.draining ? readNow < maxDrainPerTurn : buffer.size() < limit) {
            const qsizetype room = connection.draining ? qsizetype(sizeof chunk)
                                                       : std::min<qsizetype>(sizeof chunk, limit - buffer.size());
            const ssize_t n = ::recv(int(fd), chunk, size_t(room), MSG_DONTWAIT);
            if (n > 0) {
                readNow += n;
                if (connection.draining) {
                    connection.drained += n;
                    if (connection.drained > maxDrainedBytes)
                        return Next::close;
                    continue;
                }
                buffer.append(chunk, n);
                assessed = false;
                // A short read has usually emptied the socket: answer without asking it again.
                if (n < room) {
                    answer = server_.handler_.respond(connection.request);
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
                Log::line(QStringLiteral("Bridge Server read error: ") + systemError());
            return Next::close;
        }
        if (connection.draining)
            return finished ? Next::close : Next::wait;

        if (!assessed)
            answer = server_.handler_.respond(connection.request);
        if (answer) {
            connection.request = {};
            // A fresh connection's send buffer holds the short answer whole; a failed send is not retried.
            (void)::send(int(fd), answer->response.constData(), size_t(answer->response.size()),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
            if (finished || (drained && answer->requestComplete))
                return Next::close;
            // The client may still be sending: closing now would reset the connection and could lose
            // the answer.
            ::shutdown(int(fd), SHUT_WR);
            connection.draining = true;
            return Next::wait;
        }
        // A peer that stops sending before its request is complete gets no answer.
        return finished ? Next::close : Next::wait;
    }

    void closeConnection(Connections::iterator it)
    {
        unwatch(int(it->first));
        ::close(int(it->first));
        connections_.erase(it);
        if (connections_.empty())
            sweep_->stop();
    }

    void dropExpiredConnections()
    {
        const auto cutoff = Clock::now() - server_.options_.requestTimeout;
        for (auto it = connections_.begin(); it != connections_.end();) {
            const auto current = it++;
            if (current->second.acceptedAt <= cutoff)
                closeConnection(current);
        }
    }

    void dropListener()
    {
        retry_->stop();
        unwatch(listener_);
        ::close(listener_);
        listener_ = -1;
    }

    // What an answered client may still send, in all and in one turn of the bridge thread.
    static constexpr qint64 maxDrainedBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxDrainPerTurn = 1024 * 1024;

    LocalBridgeServer& server_;
    const int epoll_;
    int listener_ = -1;
    Connections connections_;
    QSocketNotifier* events_ = nullptr;
    std::chrono::milliseconds retryDelay_{0};
    std::optional<Clock::time_point> lastNoRoomLine_;
    int noRoomHeldBack_ = 0;
    // Children, so that they move to the bridge thread with the worker.
    QTimer* sweep_ = new QTimer(this);
    QTimer* retry_ = new QTimer(this);
    QTimer* refusalFlush_ = new QTimer(this);
};

LocalBridgeServer::Options LocalBridgeServer::defaultOptions(GoogleSheetsContextStore& store)
{
    Options options;
    options.deliver = deliveryTo(store);
    bool ok = false;
    const uint port = qEnvironmentVariable("VENDRIGAL_BRIDGE_PORT").toUInt(&ok);
    if (ok && port > 0 && port <= 65535)
        options.port = quint16(port);
    return options;
}

LocalBridgeServer::LocalBridgeServer(Options options, platform::DescriptorBudget& descriptors)
    : options_(std::move(options))
    , descriptors_(descriptors)
    , handler_(options_.port, options_.maxRequestBytes, options_.extraAllowedOrigins, options_.deliver,
               options_.refusalLogInterval)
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

