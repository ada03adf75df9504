#include "smartfill/bridge/BridgeRequestHandler.h"

#include "common/DevConfig.h"
#include "common/GraphemeText.h"
#include "platform/Log.h"
#include "smartfill/bridge/HttpRequestParser.h"

#include <QRegularExpression>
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
const QByteArray tooManyHeadersBody = R"({"error":"too many headers: at most 100"})";
const QByteArray headerTooLongBody = R"({"error":"header too long: at most 200 characters"})";

const QString liveSelectionPost = QStringLiteral("POST /google-sheets/live-selection");

// The response of the wire format. The allowed origin of a browser request is reflected; a request
// without Origin (a local program) gets no CORS origin at all.
QByteArray response(const char* status, const QByteArray& body, const QString& origin)
{
    QByteArray text = QByteArrayLiteral("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n";
    if (!origin.isEmpty())
        text += "Access-Control-Allow-Origin: " + origin.toUtf8() + "\r\n";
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
    const QString text = decoder.decode(body.left(600));
    return decoder.hasError() ? QStringLiteral("<body is not valid UTF-8>") : text;
}

} // namespace

BridgeRequestHandler::BridgeRequestHandler(quint16 port, qsizetype maxRequestBytes, QStringList extraAllowedOrigins,
                                           std::function<void(const GoogleSheetsContext&)> deliver)
    : port_(port)
    , maxRequestBytes_(maxRequestBytes)
    , extraAllowedOrigins_(std::move(extraAllowedOrigins))
    , deliver_(std::move(deliver))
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
    return origin == u"https://docs.google.com" || extension.match(origin).hasMatch()
        || extraAllowedOrigins_.contains(origin);
}

std::optional<QByteArray> BridgeRequestHandler::respond(const QByteArray& received) const
{
    const auto [status, head] = HttpRequestParser::parse(received);
    if (status == HttpRequestParser::Status::incomplete) {
        if (received.size() > maxRequestBytes_)
            return response("413 Payload Too Large", tooLargeBody, {});
        return std::nullopt;
    }
    if (status == HttpRequestParser::Status::malformed)
        return response("400 Bad Request", badRequestBody, {});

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

    if (head.requestLine.contains(QStringLiteral("GET /health")))
        return response("200 OK", healthBody, origin);
    if (head.requestLine.contains(QStringLiteral("OPTIONS /google-sheets/live-selection"))) {
        Log::line(QStringLiteral("Google Sheets bridge CORS preflight received"));
        return response("204 No Content", {}, origin);
    }

    if (head.hasInvalidContentLength)
        return response("400 Bad Request", badLengthBody, origin);
    if (head.contentLength > maxRequestBytes_ - head.bodyOffset)
        return response("413 Payload Too Large", tooLargeBody, origin);
    if (received.size() - head.bodyOffset < head.contentLength)
        return std::nullopt;
    return processRequest(head.requestLine, received.mid(head.bodyOffset, head.contentLength), origin);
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
            + Log::escaped(QString::fromUtf8(error.what()));
        if (DevConfig::isDebugMenuEnabled())
            line += QStringLiteral(", bodyPreview=") + Log::escaped(bodyPreview(body));
        Log::line(line);
        return response("400 Bad Request", invalidJsonBody, origin);
    }
    if (auto refused = refusal(context, origin))
        return *refused;
    Log::line(QStringLiteral("Google Sheets bridge payload received: bytes=") + QString::number(body.size())
              + QStringLiteral(", cell=") + Log::escaped(context.activeCell) + QStringLiteral(", field=")
              + Log::escaped(context.fieldName.value_or(QStringLiteral("nil"))) + QStringLiteral(", headers=")
              + QString::number(context.neighboringHeaders.size()));
    deliver_(context);
    return response("200 OK", acceptedBody, origin);
}

std::optional<QByteArray> BridgeRequestHandler::refusal(const GoogleSheetsContext& context, const QString& origin)
{
    const QStringList& headers = context.neighboringHeaders;
    if (headers.size() > maxHeaders) {
        Log::line(QStringLiteral("Google Sheets bridge payload refused: headers=%1, at most %2")
                      .arg(headers.size())
                      .arg(maxHeaders));
        return response("400 Bad Request", tooManyHeadersBody, origin);
    }
    for (qsizetype index = 0; index < headers.size(); ++index) {
        const qsizetype length = GraphemeText::count(headers[index]);
        if (length > maxHeaderLength) {
            Log::line(QStringLiteral("Google Sheets bridge payload refused: header %1 has %2 characters, at most %3")
                          .arg(index)
                          .arg(length)
                          .arg(maxHeaderLength));
            return response("400 Bad Request", headerTooLongBody, origin);
        }
    }
    return std::nullopt;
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
        throw;
    }
}
