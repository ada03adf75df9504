/*
 * Parses the head of an HTTP request from the bytes received so far. Each call starts from the
 * first byte and keeps no state, so a caller can repeat it as the buffer grows. Once the empty
 * line is found, the head is decoded as UTF-8 and split into lines, which feed both the header
 * list and the separately tracked content length.
 */
#include "smartfill/bridge/HttpRequestParser.h"

#include <QStringDecoder>
#include <limits>
#include <optional>

namespace {

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// A Content-Length value: an optional sign and decimal digits, nothing else. Returns none for any other
// text (the line is skipped), and sets `invalid` for a negative number or one that does not fit.
std::optional<qint64> readContentLength(const QString& text, bool& invalid)
{
    const bool negative = text.startsWith(u'-');
    const QString digits = negative || text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    bool overflow = false;
    for (const QChar c : digits) {
        // Checking goes on after an overflow, so a later character that is no digit still makes
        // the whole text no number.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so value never overflows. After 922337203685477580 a digit 7
        // just reaches the largest qint64, while an 8 sets the flag.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // "-0" is a valid zero; "-5" is invalid and reported with length 0.
    invalid = overflow || (negative && value != 0);
    return invalid ? 0 : value;
}

} // namespace

QStringList HttpRequestHead::values(const QString& name) const
{
    QStringList found;
    for (const auto& [headerName, value] : headers)
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    return found;
}

HttpRequestParser::Result HttpRequestParser::parse(const QByteArray& received)
{
    Result result;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return result;

    // A leading byte order mark stays in the text as a character, and a sequence cut off at the
    // end counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString headText = decoder.decode(QByteArrayView(received.constData(), end));
    if (decoder.hasError()) {
        result.status = Status::malformed;
        return result;
    }

    result.status = Status::complete;
    HttpRequestHead& head = result.head;
    // Skips the four bytes of the separator: for "GET / HTTP/1.1" it starts at 14 and the body at
    // 18.
    head.bodyOffset = end + 4;
    const QStringList lines = headText.split(QStringLiteral("\r\n"));
    // Splitting an empty head still gives one empty line, so first() is valid.
    head.requestLine = lines.first();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The last Content-Length line of the form "name:value" with a number wins; others are skipped.
        if (line.toLower().startsWith(QStringLiteral("content-length:"))) {
            const QStringList parts = line.split(u':');
            bool invalid = false;
            if (parts.size() == 2) {
                if (const auto length = readContentLength(trimSpacesAndTabs(parts[1]), invalid)) {
                    head.contentLength = *length;
                    // Stored together with the length, so a later valid line also clears the mark
                    // of an earlier invalid one.
                    head.hasInvalidContentLength = invalid;
                }
            }
        }
        if (i == 0)
            continue;
        // Only the first colon separates, so "Host: localhost:80" keeps "localhost:80" as its
        // value. Lines without a colon or without a name are dropped.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            head.headers.append({trimSpacesAndTabs(line.left(colon)), trimSpacesAndTabs(line.mid(colon + 1))});
    }
    return result;
}
