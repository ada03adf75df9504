#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The head of one HTTP/1.1 request as the local bridge reads it.
struct HttpRequestHead {
    QString requestLine;
    // Header lines other than the request line, as (name, value) with the value trimmed of spaces and tabs.
    QList<std::pair<QString, QString>> headers;
    // Offset of the body in the received bytes (just past the empty line).
    qsizetype bodyOffset = 0;
    // The last well-formed Content-Length (0 when there is none).
    qint64 contentLength = 0;
    // The last well-formed Content-Length was negative or too large to be a length.
    bool hasInvalidContentLength = false;

    // The values of every header line with this name (letter case ignored), in order.
    QStringList values(const QString& name) const;

    bool operator==(const HttpRequestHead&) const = default;
};

// Reads the head of a request from the bytes received so far. It never looks past the empty line
// that ends the head, so the body can be any bytes.
class HttpRequestParser {
public:
    enum class Status {
        incomplete, // the empty line that ends the head has not arrived
        complete,   // the head is complete; `head` is filled
        malformed,  // the head is complete but is not UTF-8 text
    };
    struct Result {
        Status status = Status::incomplete;
        HttpRequestHead head;

        bool operator==(const Result&) const = default;
    };

    static Result parse(const QByteArray& received);
};
