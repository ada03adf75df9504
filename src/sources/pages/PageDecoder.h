#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Turns the bytes of a downloaded page into text as browsers do: a byte-order mark decides first, then
// the charset the server names, then the one the page declares near its start; a declared charset
// decodes the whole page, with U+FFFD for each invalid sequence. A page that declares nothing (or a
// name no browser knows) is tried strictly as UTF-8, then Shift_JIS, then windows-1252.
class PageDecoder {
public:
    PageDecoder() = delete;

    // The page as text; none only when a declared charset cannot be decoded at all here.
    static std::optional<QString> decodeHTML(const QByteArray& data, const QByteArray& contentType);

    // The charset parameter of a Content-Type value, lower-cased and without quotes; none when absent.
    static std::optional<QString> headerCharset(const QByteArray& contentType);
    // The charset the page declares in its first kilobyte (<meta charset> or the http-equiv form),
    // lower-cased; none when it declares none there.
    static std::optional<QString> declaredCharset(const QByteArray& data);
    // The encoding a charset label stands for, by the labels of the web's encoding standard (white
    // space around it ignored, letter case too), as iconv names it or as this decoder names the ones
    // it decodes itself ("WINDOWS-1252", "X-USER-DEFINED", "REPLACEMENT"); none for an unknown label.
    static std::optional<QByteArray> stringEncoding(const QString& label);
    // The bytes decoded in the encoding; none when they are not valid in it.
    static std::optional<QString> decode(const QByteArray& data, const QByteArray& encoding);
    // The bytes decoded in the encoding, each invalid or cut-off sequence as U+FFFD; none when the
    // encoding is not known here.
    static std::optional<QString> decodeReplacing(const QByteArray& data, const QByteArray& encoding);
};
