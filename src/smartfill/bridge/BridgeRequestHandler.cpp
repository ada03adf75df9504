/*
 * Decides the answer to an HTTP request that arrives in pieces. The caller appends bytes to a
 * Request and calls respond() until it returns an answer; the head is parsed once, then Host and
 * Origin are checked, then the route, and a posted sheet context goes through processRequest() to
 * the deliver callback. Refusals by Host or Origin share two counters that logRefusal() fills and
 * flushRefusals() empties. Those counters change inside const methods and have no lock, so both
 * calls belong on one thread.
 */
#include "smartfill/bridge/BridgeRequestHandler.h"

#include "common/DevConfig.h"
#include "platform/runtime/Log.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringDecoder>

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
const QByteArray headTooLargeBody = R"({"error":"request head too large"})";

const QString liveSelectionPost = QStringLiteral("POST /google-sheets/live-selection");

// The response of the wire format. The allowed origin of a browser request is reflected; a request
// without Origin (a local program) gets no CORS origin at all.
QByteArray response(const char* status, const QByteArray& body, const QString& origin)
{
    QByteArray text = QByteArrayLiteral("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n";
    if (!origin.isEmpty())
        text += "Access-Control-Allow-Origin: " + origin.toUtf8() + "\r\n";
    // Content-Length is the body's size in bytes, and Connection: close tells the client that this
    // connection carries no second request. The private-network line answers the preflight by
    // which a browser asks whether a public page may reach a local address.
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // The result has to be stored as a QString before hasError() is asked: decode() returns a lazy
    // object, and the bytes are only read when it is converted. A character cut off at byte 600
    // stays in the decoder's state and does not count as an error.
    const QString text = decoder.decode(body.left(600));
    return decoder.hasError() ? QStringLiteral("<body is not valid UTF-8>") : text;
}

} // namespace

BridgeRequestHandler::BridgeRequestHandler(quint16 port, qsizetype maxRequestBytes, QStringList extraAllowedOrigins,
                                           std::function<void(const GoogleSheetsContext&)> deliver,
                                           std::chrono::milliseconds refusalLogInterval)
    : port_(port)
    , maxRequestBytes_(maxRequestBytes)
    , extraAllowedOrigins_(std::move(extraAllowedOrigins))
    , deliver_(std::move(deliver))
    , refusalLogInterval_(refusalLogInterval)
    , hostRefusals_{QStringLiteral("LocalBridgeServer refused request: host not allowed"), std::nullopt, 0}
    , originRefusals_{QStringLiteral("LocalBridgeServer refused request: origin not allowed"), std::nullopt, 0}
{
}

bool BridgeRequestHandler::isAllowedHost(const QString& host) const
{
    const QString port = u':' + QString::number(port_);
    const QString lowered = host.toLower();
    return lowered == QStringLiteral("127.0.0.1") + port || lowered == QStringLiteral("localhost") + port
        || lowered == QStringLiteral("[::1]") + port;
}

bool BridgeRequestHandler::isAllowedOrigin(const QString& origin) const
{
    // Anchored at the very end: "$" alone would also match before a final line feed.
    static const QRegularExpression extension(
        QRegularExpression::anchoredPattern(QStringLiteral("(chrome-extension|moz-extension)://[A-Za-z0-9._-]+")));
    // Fixed and extra origins are compared whole and with case, so a longer host name that merely
    // begins like an allowed one does not match. The origin "null" passes only when the extra list
    // contains it.
    return origin == u"https://docs.google.com" || extension.match(origin).hasMatch()
        || extraAllowedOrigins_.contains(origin);
}

std::optional<BridgeRequestHandler::Answer> BridgeRequestHandler::respond(Request& request) const
{
    const QByteArray& received = request.received;
    if (!request.head) {
        // Only the new bytes, and the three before them that may begin the empty line.
        const qsizetype end = received.indexOf("\r\n\r\n", std::max<qsizetype>(0, request.searchedTo - 3));
        // Suppose 100 bytes have come and the last three are CR LF CR. The next call starts at 97
        // and finds the empty line there as soon as the final line feed arrives.
        request.searchedTo = received.size();
        const qsizetype limit = std::min(maxHeadBytes, maxRequestBytes_);
        // Refuses both a head that has outgrown the limit without ending and one that ended beyond
        // it. end + 4 is the head's size with its empty line: at a limit of 65536, an end at 65532
        // just fits and 65533 does not. The head is not parsed in this case, so the request's
        // length is unknown and it is reported as incomplete.
        if ((end < 0 && received.size() > limit) || end + 4 > limit)
            return Answer{response("431 Request Header Fields Too Large", headTooLargeBody, {}), false};
        if (end < 0)
            return std::nullopt;
        request.head = HttpRequestParser::parse(received.left(end + 4));
    }
    const auto& [status, head] = *request.head;
    // Complete when the body the head announces has arrived (or the announced length is refused).
    const bool complete = received.size() - head.bodyOffset >= head.contentLength;
    // This answer and the two 403 answers below pass an empty origin, because none has been
    // accepted yet; a browser then gets no allowed origin and keeps the reply from the page. They
    // go out without waiting for the body.
    if (status == HttpRequestParser::Status::malformed)
        return Answer{response("400 Bad Request", badRequestBody, {}), complete};

    const QStringList hosts = head.values(QStringLiteral("Host"));
    // A missing Host is refused like a repeated one, since with two values it would be unclear
    // which one to check.
    if (hosts.size() != 1 || !isAllowedHost(hosts.first())) {
        logRefusal(hostRefusals_);
        return Answer{response("403 Forbidden", forbiddenBody, {}), complete};
    }
    const QStringList origins = head.values(QStringLiteral("Origin"));
    if (origins.size() > 1 || (origins.size() == 1 && !isAllowedOrigin(origins.first()))) {
        logRefusal(originRefusals_);
        return Answer{response("403 Forbidden", forbiddenBody, {}), complete};
    }
    // Empty when the request had no Origin header, which makes response() leave out the
    // allowed-origin line.
    const QString origin = origins.value(0);

    if (head.requestLine.contains(QStringLiteral("GET /health")))
        return Answer{response("200 OK", healthBody, origin), complete};
    if (head.requestLine.contains(QStringLiteral("OPTIONS /google-sheets/live-selection"))) {
        Log::line(QStringLiteral("Google Sheets bridge CORS preflight received"));
        return Answer{response("204 No Content", {}, origin), complete};
    }

    // Without a usable length nobody can tell where the request ends, hence the false.
    if (head.hasInvalidContentLength)
        return Answer{response("400 Bad Request", badLengthBody, origin), false};
    // Head and body together must fit the limit: with 1000 bytes allowed and a head of 200, a body
    // of 800 passes and 801 is refused. Subtracting on this side avoids the overflow that adding
    // the offset to a huge announced length could cause. It is tested before waiting, so an
    // oversized body need not arrive first.
    if (head.contentLength > maxRequestBytes_ - head.bodyOffset)
        return Answer{response("413 Payload Too Large", tooLargeBody, origin), complete};
    if (!complete)
        return std::nullopt;
    // Takes exactly the announced length, so bytes sent after the body are ignored.
    return Answer{processRequest(head.requestLine, received.mid(head.bodyOffset, head.contentLength), origin), true};
}

void BridgeRequestHandler::logRefusal(RefusalLine& line) const
{
    const Clock::time_point now = Clock::now();
    // The first refusal is written at once, as there is no earlier line. With an interval of 10
    // seconds, five more within that time are only counted, and the next one after it is written
    // with "5 more" and resets the count.
    if (line.lastWritten && now - *line.lastWritten < refusalLogInterval_) {
        ++line.heldBack;
        return;
    }
    Log::line(line.heldBack == 0
                  ? line.text
                  : line.text + QStringLiteral(" (%1 more since the last such line, not logged)").arg(line.heldBack));
    line.lastWritten = now;
    line.heldBack = 0;
}

std::optional<BridgeRequestHandler::Clock::time_point> BridgeRequestHandler::flushRefusals() const
{
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    for (RefusalLine* line : {&hostRefusals_, &originRefusals_}) {
        if (line->heldBack == 0 || !line->lastWritten)
            continue;
        const Clock::time_point windowEnd = *line->lastWritten + refusalLogInterval_;
        if (now < windowEnd) {
            // Keeps the earlier of the two window ends, so the caller wakes in time for whichever
            // kind is due first.
            next = next ? std::min(*next, windowEnd) : windowEnd;
            continue;
        }
        Log::line(line->text + QStringLiteral(": %1 more since the last such line, not logged").arg(line->heldBack));
        // The summary counts as a written line and opens a new interval, so a refusal right after
        // it is held back again.
        line->lastWritten = now;
        line->heldBack = 0;
    }
    return next;
}

QByteArray BridgeRequestHandler::processRequest(const QString& requestLine, const QByteArray& body,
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
        QString line = QStringLiteral("Invalid Google Sheets bridge JSON received: ")
            + Log::escaped(error.description());
        // The body holds the user's sheet contents, so part of it is logged only when the debug
        // menu is enabled.
        if (DevConfig::isDebugMenuEnabled())
            line += QStringLiteral(", bodyPreview=") + Log::escaped(bodyPreview(body));
        Log::line(line);
        return response("400 Bad Request", invalidJsonBody, origin);
    }
    Log::line(QStringLiteral("Google Sheets bridge payload received: bytes=") + QString::number(body.size())
              + QStringLiteral(", cell=") + Log::escaped(context.activeCell) + QStringLiteral(", field=")
              + Log::escaped(context.fieldName.value_or(QStringLiteral("nil"))) + QStringLiteral(", headers=")
              + QString::number(context.neighboringHeaders.size()));
    // Runs the callback on this thread before the answer is built, so a slow callback delays the
    // reply. It must not be empty, since calling an empty std::function throws.
    deliver_(context);
    return response("200 OK", acceptedBody, origin);
}

GoogleSheetsContext BridgeRequestHandler::decodeGoogleSheetsContext(const QByteArray& body)
{
    try {
        return GoogleSheetsContext::decode(body);
    } catch (const GoogleSheetsContextDecodingError&) {
        if (auto fallback = GoogleSheetsContext::decodeFlexible(body)) {
            Log::line(QStringLiteral("Google Sheets bridge decoded with flexible fallback"));
            return *fallback;
        }
        // Rethrows the strict decoder's error still held by the catch, so the log names what the
        // strict form objected to.
        throw;
    }
}
