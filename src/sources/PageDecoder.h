#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Turns the bytes of a downloaded page into text. The charset the server names comes first, then the
// one the page declares near its start, then the first of UTF-8, Shift_JIS and Latin-1 that fits.
// Decoding is strict: bytes that are invalid in a charset mean the page is not in that charset.
class PageDecoder {
public:
    PageDecoder() = delete;

    // The page as text; none when no charset fits (only possible when the server names one that does
    // not fit and the fallbacks fail too, which Latin-1 never does).
    static std::optional<QString> decodeHTML(const QByteArray& data, const QByteArray& contentType);

    // The charset parameter of a Content-Type value, lower-cased and without quotes; none when absent.
    static std::optional<QString> headerCharset(const QByteArray& contentType);
    // The charset the page declares in its first kilobyte (<meta charset> or the http-equiv form),
    // lower-cased; none when it declares none there.
    static std::optional<QString> declaredCharset(const QByteArray& data);
    // The encoding a charset name stands for, as iconv names it; none for a name not known here.
    static std::optional<QByteArray> stringEncoding(const QString& name);
    // The bytes decoded in the encoding; none when they are not valid in it.
    static std::optional<QString> decode(const QByteArray& data, const QByteArray& encoding);
};
