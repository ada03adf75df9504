#pragma once

#include "smartfill/bridge/GoogleSheetsContext.h"
#include "smartfill/bridge/HttpRequestParser.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

// What the local bridge answers to the bytes a connection has sent: the request's limits, the local
// Host and allowed Origin checks, the routes, and the decoding of a posted sheet context. It holds no
// connection; LocalBridgeServer feeds it on the bridge thread.
class BridgeRequestHandler {
public:
    // A request head larger than this is answered "431 Request Header Fields Too Large".
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    // What one connection has sent so far, and what is known of it: each new piece costs only its own
    // length, as the end of the head is looked for in the new bytes and the head is read once.
    struct Request {
        QByteArray received;
        // Where the search for the end of the head goes on.
        qsizetype searchedTo = 0;
        // The head, once it is complete.
        std::optional<HttpRequestParser::Result> head;

        bool operator==(const Request&) const = default;
    };
    // An answer, and whether the client had sent its whole request by then (if not, it may still be
    // sending).
    struct Answer {
        QByteArray response;
        bool requestComplete = false;

        bool operator==(const Answer&) const = default;
    };

    // `refusalLogInterval`: at most one line per kind of refusal in this time.
    BridgeRequestHandler(quint16 port, qsizetype maxRequestBytes, QStringList extraAllowedOrigins,
                         std::function<void(const GoogleSheetsContext&)> deliver,
                         std::chrono::milliseconds refusalLogInterval);

    // The port the Host header must name.
    quint16 port() const { return port_; }
    void setPort(quint16 port) { port_ = port; }

    // The answer to what the connection has sent, once the request allows one; none while more is
    // needed. Logs, and hands an accepted context to `deliver`, as the request demands. One thread.
    std::optional<Answer> respond(Request& request) const;

    using Clock = std::chrono::steady_clock;
    // Logs how many refusals of each kind were held back in a time that has ended, so that a flood that
    // stops is still counted; when some are held back in a time still running, when it ends (call again
    // then). Same thread as respond().
    std::optional<Clock::time_point> flushRefusals() const;

    // The strict decoding, else the fallback; throws the strict decoding's error when both fail.
    static GoogleSheetsContext decodeGoogleSheetsContext(const QByteArray& body);

private:
    // One kind of refusal in the log: its text, when its last line was written, and how many were held
    // back since.
    struct RefusalLine {
        QString text;
        std::optional<Clock::time_point> lastWritten;
        int heldBack = 0;
    };

    bool isAllowedHost(const QString& host) const;
    bool isAllowedOrigin(const QString& origin) const;
    QByteArray processRequest(const QString& requestLine, const QByteArray& body, const QString& origin) const;
    // Any web page can send refused requests without end: their lines are written at a bounded rate.
    void logRefusal(RefusalLine& line) const;

    std::atomic<quint16> port_;
    qsizetype maxRequestBytes_;
    QStringList extraAllowedOrigins_;
    std::function<void(const GoogleSheetsContext&)> deliver_;
    std::chrono::milliseconds refusalLogInterval_;
    mutable RefusalLine hostRefusals_;
    mutable RefusalLine originRefusals_;
};
