#pragma once

#include "common/DescribedError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <chrono>

class QNetworkAccessManager;
class QNetworkRequest;

// What the service answered: its HTTP status, 0 when the answer was no HTTP response, and the whole body.
struct SmartServiceResponse {
    int status = 0;
    QByteArray body;

    bool operator==(const SmartServiceResponse&) const = default;
};

// A request that got no answer: no connection, a dropped connection, a time-out, a refused redirect.
class SmartServiceTransportError : public DescribedError {
public:
    SmartServiceTransportError(QNetworkReply::NetworkError code, const QString& description);

    QNetworkReply::NetworkError code() const { return code_; }

private:
    QNetworkReply::NetworkError code_;
};

// One exchange with the maker's service, for the clients that send its bearer token.
class SmartServiceTransport {
public:
    SmartServiceTransport() = delete;

    // Sends the request (headers set, the token through SmartServiceEndpoints::authorize) with the method
    // and body, and waits for the whole answer without blocking the thread. An HTTP answer of any status
    // is returned; everything else throws SmartServiceTransportError, and so does an answer that has not
    // come within `timeout` (the request is then abandoned). Call on the thread of `network`.
    static QCoro::Task<SmartServiceResponse> send(QNetworkAccessManager& network, QNetworkRequest request,
                                                  QByteArray method, QByteArray body,
                                                  std::chrono::milliseconds timeout);

    // Text from the service as errors keep it and log lines show it: never the token, in any form (a
    // service may echo what it was sent), one line, and at most a few thousand characters.
    static QString loggableText(const QString& text, const QString& token);
    // A body as such text; empty when it is not UTF-8.
    static QString loggableBody(const QByteArray& body, const QString& token);
};
