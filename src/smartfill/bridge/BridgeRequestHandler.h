#pragma once

#include "smartfill/bridge/GoogleSheetsContext.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

// What the local bridge answers to the bytes a connection has sent: the request's limits, the local
// Host and allowed Origin checks, the routes, and the decoding of a posted sheet context. It holds no
// connection; LocalBridgeServer feeds it on the bridge thread.
class BridgeRequestHandler {
public:
    // Every header of a posted context may become a request to the AI service: a context with more
    // headers, or with a longer one (in characters as the user sees them), is refused.
    static constexpr qsizetype maxHeaders = 100;
    static constexpr qsizetype maxHeaderLength = 200;

    BridgeRequestHandler(quint16 port, qsizetype maxRequestBytes, QStringList extraAllowedOrigins,
                         std::function<void(const GoogleSheetsContext&)> deliver);

    // The port the Host header must name.
    quint16 port() const { return port_; }
    void setPort(quint16 port) { port_ = port; }

    // The whole response to the bytes received so far, or none while more are needed. Logs, and hands
    // an accepted context to `deliver`, as the request demands.
    std::optional<QByteArray> respond(const QByteArray& received) const;

    // The strict decoding, else the fallback; throws the strict decoding's error when both fail.
    static GoogleSheetsContext decodeGoogleSheetsContext(const QByteArray& body);

private:
    bool isAllowedHost(const QString& host) const;
    bool isAllowedOrigin(const QString& origin) const;
    QByteArray processRequest(const QString& requestLine, const QByteArray& body, const QString& origin) const;
    // The refusal of a context whose headers exceed the limits, or none.
    static std::optional<QByteArray> refusal(const GoogleSheetsContext& context, const QString& origin);

    std::atomic<quint16> port_;
    qsizetype maxRequestBytes_;
    QStringList extraAllowedOrigins_;
    std::function<void(const GoogleSheetsContext&)> deliver_;
};
