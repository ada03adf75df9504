#pragma once

#include "smartfill/bridge/BridgeRequestHandler.h"
#include "smartfill/bridge/GoogleSheetsContext.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>

class GoogleSheetsContextStore;
class QThread;

namespace platform {
class DescriptorBudget;
}

// The small HTTP server on the loopback interface that the Google Sheets browser extension posts the
// selected cell's context to. It runs on its own thread; each accepted context is handed to
// GoogleSheetsContextStore on the main thread. One request per connection, then the connection closes.
//
// Only local callers are served: the Host must name the loopback address with the bridge's port, and a
// request from a browser page (one carrying Origin) must come from an extension or the spreadsheet site.
class LocalBridgeServer {
public:
    static constexpr quint16 defaultPort = 48231;

    struct Options {
        // Zero picks a free port (tests).
        quint16 port = defaultPort;
        // Counted from the accept: a connection whose request is not complete by then is closed, however
        // it trickles, and so is an answered client that does not close.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
        // A request (head and body) larger than this is answered "413 Payload Too Large" (a head larger
        // than BridgeRequestHandler::maxHeadBytes, "431 Request Header Fields Too Large").
        qsizetype maxRequestBytes = 1024 * 1024;
        // At most this many connections are held open at once, and only while the descriptor budget has
        // room for them. A request that has arrived whole is answered at any count; a further
        // connection that must wait takes the place of the oldest one (without one, it is closed and
        // logged).
        int maxConnections = 128;
        // A kind of refused request (a foreign Host or Origin) is logged at most once in this time;
        // the next line says how many were left out.
        std::chrono::milliseconds refusalLogInterval = std::chrono::seconds(10);
        // Further origins served besides the extensions and the spreadsheet site. Only test harnesses
        // that host their own bridge set this; the program never reads it from a setting.
        QStringList extraAllowedOrigins;
        // Receives each accepted context on the bridge thread; required.
        std::function<void(const GoogleSheetsContext&)> deliver;
    };

    // The program's options: the default port, or VENDRIGAL_BRIDGE_PORT when it is set to a port number;
    // each accepted context is handed to the store on the main thread (the store must outlive the server).
    static Options defaultOptions(GoogleSheetsContextStore& store);

    // `descriptors` is shared with the program's other network peers and must outlive the server.
    LocalBridgeServer(Options options, platform::DescriptorBudget& descriptors);
    ~LocalBridgeServer();
    LocalBridgeServer(const LocalBridgeServer&) = delete;
    LocalBridgeServer& operator=(const LocalBridgeServer&) = delete;

    // Starts listening unless a listener exists. Main thread.
    void start();
    // Closes the listener; connections already accepted end with their own request. Main thread.
    void stop();
    bool isRunning() const { return isRunning_; }
    bool hasListener() const { return hasListener_; }
    // The port listened on (the chosen one when the options asked for any).
    quint16 port() const { return handler_.port(); }

private:
    class Worker;
    friend class Worker;

    void listenerFailed(const QString& error);

    Options options_;
    platform::DescriptorBudget& descriptors_;
    BridgeRequestHandler handler_;
    std::atomic<bool> isRunning_ = false;
    std::atomic<bool> hasListener_ = false;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
};
