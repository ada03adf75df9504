/*
 * Finds a charset that fits a page's bytes and converts them to a QString. Candidate names come
 * from the Content-Type value and from the page's own meta tag; stringEncoding maps them to iconv
 * encodings, and decode picks Qt or iconv for the conversion. A candidate that is absent, not in
 * the table or does not fit the bytes just passes the turn to the next one, and a fixed list of
 * fallbacks ends the search. No state is kept between calls.
 */
#include "sources/PageDecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <utility>

namespace {

// decode compares against these spellings, so the table below must write UTF-8 and ISO-8859-1 in
// the same way; otherwise those pages would go through iconv.
const QByteArray utf8 = QByteArrayLiteral("UTF-8");
const QByteArray latin1 = QByteArrayLiteral("ISO-8859-1");
const QByteArray shiftJIS = QByteArrayLiteral("CP932");

// Browsers read a page's own charset declaration only this far in.
constexpr qsizetype declarationWindow = 1024;

struct CharsetName {
    const char* name;
    const char* encoding;
};

// Charset names as pages and servers write them (lower case), and the iconv encoding each stands for.
// Shift_JIS and its aliases decode as Microsoft's code page 932, the superset that pages labelled
// Shift_JIS are written in.
constexpr std::array charsetNames{
    CharsetName{"utf-8", "UTF-8"},          CharsetName{"utf8", "UTF-8"},
    CharsetName{"shift_jis", "CP932"},      CharsetName{"shift-jis", "CP932"},
    CharsetName{"sjis", "CP932"},           CharsetName{"windows-31j", "CP932"},
    CharsetName{"cp932", "CP932"},          CharsetName{"x-sjis", "CP932"},
    CharsetName{"iso-8859-1", "ISO-8859-1"}, CharsetName{"latin1", "ISO-8859-1"},
    CharsetName{"windows-1252", "WINDOWS-1252"}, CharsetName{"cp1252", "WINDOWS-1252"},
    CharsetName{"x-cp1252", "WINDOWS-1252"}, CharsetName{"windows-1250", "WINDOWS-1250"},
    CharsetName{"windows-1251", "WINDOWS-1251"}, CharsetName{"windows-1253", "WINDOWS-1253"},
    CharsetName{"windows-1254", "WINDOWS-1254"}, CharsetName{"windows-1255", "WINDOWS-1255"},
    CharsetName{"windows-1256", "WINDOWS-1256"}, CharsetName{"windows-1257", "WINDOWS-1257"},
    CharsetName{"windows-1258", "WINDOWS-1258"}, CharsetName{"iso-8859-2", "ISO-8859-2"},
    CharsetName{"iso-8859-5", "ISO-8859-5"}, CharsetName{"iso-8859-7", "ISO-8859-7"},
    CharsetName{"iso-8859-9", "ISO-8859-9"}, CharsetName{"iso-8859-15", "ISO-8859-15"},
    CharsetName{"koi8-r", "KOI8-R"},        CharsetName{"koi8-u", "KOI8-U"},
    CharsetName{"euc-jp", "EUC-JP"},        CharsetName{"iso-2022-jp", "ISO-2022-JP"},
    CharsetName{"gb2312", "GB18030"},       CharsetName{"gbk", "GB18030"},
    CharsetName{"gb18030", "GB18030"},      CharsetName{"big5", "BIG5"},
    CharsetName{"euc-kr", "CP949"},
};

QString unquoted(QString name)
{
    name = name.trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Space inside the quotes goes too: "\" UTF-8 \"" becomes "utf-8".
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
        name = name.mid(1, name.size() - 2).trimmed();
    return name.toLower();
}

std::optional<QString> decodeUTF8(const QByteArray& data)
{
    // Stateless makes a sequence cut off at the end of the data an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result is turned into a QString, so the type must be spelled
    // out and hasError asked only afterwards.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Strict conversion through iconv: an invalid or cut-off sequence fails the whole text.
std::optional<QString> decodeWithIconv(const QByteArray& data, const QByteArray& encoding)
{
    iconv_t converter = iconv_open("UTF-8", encoding.constData());
    if (converter == iconv_t(-1))
        return std::nullopt;
    // The extra 16 bytes keep the buffer from being empty for empty input, since doubling zero
    // would never grow it. Twice the input can be too little: 100 half-width katakana in CP932
    // take 300 bytes in UTF-8, so the 216 bytes grow once to 432.
    QByteArray output(data.size() * 2 + 16, Qt::Uninitialized);
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    // Runs one conversion step to its end, growing the output as needed; false on invalid input.
    const auto convert = [&](char** in, size_t* inLeft) {
        while (iconv(converter, in, inLeft, &out, &outLeft) == size_t(-1)) {
            // E2BIG only means the output is full. iconv has already moved the input pointer past
            // what it converted, so the next round resumes there.
            if (errno != E2BIG)
                return false;
            // Resizing may move the buffer, so the write position is kept as an offset and the
            // pointer is rebuilt from it.
            const qsizetype written = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + written;
            outLeft = size_t(output.size() - written);
        }
        return true;
    };
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = size_t(data.size());
    // The second step closes a stateful encoding's shift state.
    const bool ok = convert(&in, &inLeft) && convert(nullptr, nullptr);
    // Closed before the result is looked at, so the failure path releases the converter as well.
    iconv_close(converter);
    if (!ok)
        return std::nullopt;
    output.truncate(out - output.data());
    return decodeUTF8(output);
}

} // namespace

std::optional<QString> PageDecoder::decodeHTML(const QByteArray& data, const QByteArray& contentType)
{
    const std::optional<QString> named = headerCharset(contentType);
    const std::optional<QString> declared = declaredCharset(data);
    // The server's name is tried before the page's own. A name for ISO-8859-1 settles the matter,
    // because that decoding cannot fail.
    for (const std::optional<QString>& charset : {named, declared}) {
        if (!charset)
            continue;
        if (const auto encoding = stringEncoding(*charset)) {
            if (auto text = decode(data, *encoding))
                return text;
        }
    }
    // The order matters: UTF-8 rejects most text in other charsets, while Latin-1 gives every byte
    // a character and so must stay last, or nothing behind it would be tried.
    for (const QByteArray& encoding : {utf8, shiftJIS, latin1}) {
        if (auto text = decode(data, encoding))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> PageDecoder::headerCharset(const QByteArray& contentType)
{
    const QString value = QString::fromLatin1(contentType);
    const qsizetype at = value.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // 8 is the length of "charset=". Later parameters are cut off at the semicolon: "text/html;
    // charset=\"UTF-8\"; a=b" gives "utf-8".
    const QStringList pieces = value.mid(at + 8).split(u';', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return unquoted(pieces.first());
}

std::optional<QString> PageDecoder::declaredCharset(const QByteArray& data)
{
    // Covers <meta charset="x"> and <meta http-equiv="Content-Type" content="text/html; charset=x">.
    static const QRegularExpression declaration(
        QStringLiteral(R"(<meta\b[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Reading the bytes as Latin-1 cannot fail, and it leaves ASCII markup readable before the
    // real charset is known.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(data.left(declarationWindow)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

// The comparison is exact, so the name must be in lower case already, as headerCharset and
// declaredCharset return it.
std::optional<QByteArray> PageDecoder::stringEncoding(const QString& name)
{
    for (const CharsetName& known : charsetNames) {
        if (name == QLatin1String(known.name))
            return QByteArray(known.encoding);
    }
    return std::nullopt;
}

std::optional<QString> PageDecoder::decode(const QByteArray& data, const QByteArray& encoding)
{
    if (encoding == utf8)
        return decodeUTF8(data);
    if (encoding == latin1)
        return QString::fromLatin1(data);
    return decodeWithIconv(data, encoding);
}
