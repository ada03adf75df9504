/*
 * Chooses the encoding of a page's bytes and converts them to a QString. decodeHTML takes the
 * first source that yields a known encoding (byte-order mark, Content-Type header, meta
 * declaration) and decodes with replacement; without one it tries a few encodings strictly and
 * keeps the first that fits. Charset labels pass through stringEncoding, whose table gives the
 * internal name that decodeIn uses to pick a decoder: Qt for the Unicode encodings, a small byte
 * table for windows-1252 and x-user-defined, and iconv for the others. The strict and the
 * replacing way share that whole path and differ in one flag.
 */
#include "sources/pages/PageDecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <cerrno>
#include <iconv.h>
#include <utility>

namespace {

// These names are compared byte for byte in decodeIn, so they must be spelled exactly as in the
// table of encodings below. A name that differs there would go to iconv instead of its own
// decoder.
const QByteArray utf8 = QByteArrayLiteral("UTF-8");
const QByteArray utf16LE = QByteArrayLiteral("UTF-16LE");
const QByteArray utf16BE = QByteArrayLiteral("UTF-16BE");
const QByteArray windows1252 = QByteArrayLiteral("WINDOWS-1252");
const QByteArray userDefined = QByteArrayLiteral("X-USER-DEFINED");
const QByteArray replacement = QByteArrayLiteral("REPLACEMENT");
const QByteArray shiftJIS = QByteArrayLiteral("CP932");

// Browsers read a page's own charset declaration only this far in.
constexpr qsizetype declarationWindow = 1024;

// The name is what decodeIn and iconv receive. The labels must be in lower case, because
// stringEncoding lowers the label it looks for but not these.
struct Encoding {
    const char* name;
    std::initializer_list<const char*> labels;
};

// The labels of the web's encoding standard and the encoding each stands for. Shift_JIS decodes as
// Microsoft's code page 932 and EUC-KR as 949, the supersets browsers use; GBK as GB18030, its
// superset. "cp932" is no label of the standard but long known here.
const std::array encodings{
    Encoding{"UTF-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
    Encoding{"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
    Encoding{"ISO-8859-2", {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
                            "iso_8859-2:1987", "l2", "latin2"}},
    Encoding{"ISO-8859-3", {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
                            "iso_8859-3:1988", "l3", "latin3"}},
    Encoding{"ISO-8859-4", {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
                            "iso_8859-4:1988", "l4", "latin4"}},
    Encoding{"ISO-8859-5", {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
                            "iso_8859-5", "iso_8859-5:1988"}},
    Encoding{"ISO-8859-6", {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
                            "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
                            "iso_8859-6", "iso_8859-6:1987"}},
    Encoding{"ISO-8859-7", {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
                            "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
    Encoding{"ISO-8859-8", {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
                            "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual", "csiso88598i",
                            "iso-8859-8-i", "logical"}},
    Encoding{"ISO-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
    Encoding{"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
    Encoding{"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
    Encoding{"ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
    Encoding{"ISO-8859-16", {"iso-8859-16"}},
    Encoding{"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
    Encoding{"KOI8-U", {"koi8-ru", "koi8-u"}},
    Encoding{"MACINTOSH", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
    Encoding{"WINDOWS-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
    Encoding{"WINDOWS-1250", {"cp1250", "windows-1250", "x-cp1250"}},
    Encoding{"WINDOWS-1251", {"cp1251", "windows-1251", "x-cp1251"}},
    // Latin-1 and ASCII labels too: pages so labelled are written in windows-1252.
    Encoding{"WINDOWS-1252", {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
                              "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
                              "us-ascii", "windows-1252", "x-cp1252"}},
    Encoding{"WINDOWS-1253", {"cp1253", "windows-1253", "x-cp1253"}},
    Encoding{"WINDOWS-1254", {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
                              "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
    Encoding{"WINDOWS-1255", {"cp1255", "windows-1255", "x-cp1255"}},
    Encoding{"WINDOWS-1256", {"cp1256", "windows-1256", "x-cp1256"}},
    Encoding{"WINDOWS-1257", {"cp1257", "windows-1257", "x-cp1257"}},
    Encoding{"WINDOWS-1258", {"cp1258", "windows-1258", "x-cp1258"}},
    Encoding{"MAC-CYRILLIC", {"x-mac-cyrillic", "x-mac-ukrainian"}},
    Encoding{"GB18030", {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
                         "iso-ir-58", "x-gbk", "gb18030"}},
    Encoding{"BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
    Encoding{"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
    Encoding{"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
    Encoding{"CP932", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis",
                       "cp932"}},
    Encoding{"CP949", {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
                       "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
    // Encodings that smuggle markup past filters: a page in one of them is one replacement character.
    Encoding{"REPLACEMENT", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
                             "replacement"}},
    Encoding{"UTF-16BE", {"unicodefffe", "utf-16be"}},
    Encoding{"UTF-16LE", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
    Encoding{"X-USER-DEFINED", {"x-user-defined"}},
};

// What windows-1252 puts at 0x80 to 0x9F; the rest of its bytes are their own code points.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strips one pair of matching quotes and the white space on both sides of them: "\" UTF-8 \""
// becomes "utf-8". The size check keeps a single quote character from counting as both the opening
// and the closing one, and keeps front() off an empty string.
QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
        name = name.mid(1, name.size() - 2).trimmed();
    return name.toLower();
}

// Decodes with one of Qt's decoders; none on invalid input unless it is replaced.
std::optional<QString> decodeWithQt(const QByteArray& data, QStringConverter::Encoding encoding, bool replacing)
{
    // Stateless, because the data is the whole text: a sequence cut off at the end is an error at
    // once, not something kept for a later call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    // Asked only after the result was stored in a QString, since that is when the conversion runs.
    if (decoder.hasError() && !replacing)
        return std::nullopt;
    return text;
}

// Gives one UTF-16 unit for each byte, so the length is known beforehand and no input can fail. In
// windows-1252, 0x80 becomes U+20AC through the table and 0xE9 stays U+00E9; with userDefinedHigh,
// 0x80 to 0xFF become U+F780 to U+F7FF.
QString decodeSingleByte(const QByteArray& data, bool userDefinedHigh)
{
    QString text(data.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Unsigned, since a plain char may be negative from 0x80 on and would then pass the ASCII
        // test and spoil the table index.
        const uchar byte = uchar(data.at(i));
        if (byte < 0x80)
            out[i] = byte;
        else if (userDefinedHigh)
            out[i] = char16_t(0xF780 + byte - 0x80);
        else
            out[i] = byte < 0xA0 ? windows1252High[byte - 0x80] : byte;
    }
    return text;
}

// Conversion through iconv. Strict: an invalid or cut-off sequence fails the whole text; replacing:
// each becomes U+FFFD and decoding goes on after its first byte. None when iconv does not know the
// encoding.
std::optional<QString> decodeWithIconv(const QByteArray& data, const QByteArray& encoding, bool replacing)
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t converter = iconv_open("UTF-8", encoding.constData());
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Only a first guess: 10 bytes of input get room for 36 bytes, and grow enlarges it when the
    // text needs more.
    QByteArray output(data.size() * 2 + 16, Qt::Uninitialized);
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    // Resizing may move the buffer, so the write position is kept as an offset and out is set anew
    // from it. The size at least doubles, which keeps the number of copies small for long pages.
    const auto grow = [&](size_t needed) {
        const qsizetype written = out - output.data();
        output.resize(std::max(output.size() * 2, written + qsizetype(needed)));
        out = output.data() + written;
        outLeft = size_t(output.size() - written);
    };
    // Runs one conversion step to its end, growing the output as needed; false on invalid input.
    const auto convert = [&](char** in, size_t* inLeft) {
        // iconv moves the input and output pointers as far as it got, so after E2BIG the same call
        // simply goes on in the larger buffer. Other errors leave the input pointer at the
        // offending sequence, which the loop below relies on.
        while (iconv(converter, in, inLeft, &out, &outLeft) == size_t(-1)) {
            if (errno != E2BIG)
                return false;
            grow(0);
        }
        return true;
    };
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = size_t(data.size());
    bool ok = true;
    while (!convert(&in, &inLeft)) {
        if (!replacing) {
            ok = false;
            break;
        }
        // U+FFFD takes three bytes in UTF-8. The copy bypasses iconv and its E2BIG report, so the
        // room has to be checked here.
        if (outLeft < 3)
            grow(3);
        std::memcpy(out, "\xEF\xBF\xBD", 3);
        // out and outLeft must change together, because the next iconv call trusts both.
        out += 3;
        outLeft -= 3;
        // Skips a single byte, not the length the sequence should have had, so that markup after a
        // stray lead byte survives: in EUC-JP, 0xA4 followed by '<' gives U+FFFD and then '<'. As
        // each failure uses up a byte, the loop ends.
        ++in;
        --inLeft;
    }
    // The last step closes a stateful encoding's shift state.
    ok = ok && convert(nullptr, nullptr);
    // Closed before the result is looked at, so that the failing return does not leak the
    // converter.
    iconv_close(converter);
    if (!ok)
        return std::nullopt;
    // Cuts off the unwritten rest of the buffer, whose bytes were never set.
    output.truncate(out - output.data());
    return decodeWithQt(output, QStringConverter::Utf8, replacing);
}

// Picks the decoder by the encoding's internal name, not by a page's label. The names handled here
// must not fall through to the last line, which hands everything else to iconv.
std::optional<QString> decodeIn(const QByteArray& data, const QByteArray& encoding, bool replacing)
{
    if (encoding == utf8)
        return decodeWithQt(data, QStringConverter::Utf8, replacing);
    if (encoding == utf16LE)
        return decodeWithQt(data, QStringConverter::Utf16LE, replacing);
    if (encoding == utf16BE)
        return decodeWithQt(data, QStringConverter::Utf16BE, replacing);
    // The replacing flag is not passed on, because every byte has a character in these two
    // encodings.
    if (encoding == windows1252 || encoding == userDefined)
        return decodeSingleByte(data, encoding == userDefined);
    // The content does not matter here, only whether there is any: a page of one byte and one of a
    // megabyte both become a single U+FFFD, in strict decoding too.
    if (encoding == replacement)
        return data.isEmpty() ? QString() : QString(QChar::ReplacementCharacter);
    return decodeWithIconv(data, encoding, replacing);
}

// The encoding a byte-order mark at the start names, and the mark's length.
std::optional<std::pair<QByteArray, qsizetype>> byteOrderMark(const QByteArray& data)
{
    // The three marks differ in their first byte, so the order of these checks has no effect.
    if (data.startsWith("\xEF\xBB\xBF"))
        return std::pair{utf8, qsizetype(3)};
    if (data.startsWith("\xFE\xFF"))
        return std::pair{utf16BE, qsizetype(2)};
    if (data.startsWith("\xFF\xFE"))
        return std::pair{utf16LE, qsizetype(2)};
    return std::nullopt;
}

} // namespace

std::optional<QString> PageDecoder::decodeHTML(const QByteArray& data, const QByteArray& contentType)
{
    // The mark is cut off before decoding so that it does not count as part of the text, and it
    // overrules the header and the page's own declaration.
    if (const auto mark = byteOrderMark(data))
        return decodeReplacing(data.mid(mark->second), mark->first);
    const std::optional<QString> named = headerCharset(contentType);
    // A label that is not in the table counts as no label, and the page's own declaration gets its
    // turn. A known one settles the matter, even if its bytes turn out to be invalid.
    if (const auto encoding = named ? stringEncoding(*named) : std::nullopt)
        return decodeReplacing(data, *encoding);
    const std::optional<QString> declared = declaredCharset(data);
    if (auto encoding = declared ? stringEncoding(*declared) : std::nullopt) {
        // A page that could declare itself in ASCII is not in UTF-16, whatever it says.
        if (*encoding == utf16LE || *encoding == utf16BE)
            encoding = utf8;
        else if (*encoding == userDefined)
            encoding = windows1252;
        return decodeReplacing(data, *encoding);
    }
    // The order matters, as the first encoding that accepts all bytes wins. UTF-8 is the
    // strictest, and text in other encodings seldom passes as UTF-8 by chance; windows-1252
    // accepts any bytes, so it has to be last. An empty page ends at UTF-8 with an empty text.
    for (const QByteArray& encoding : {utf8, shiftJIS, windows1252}) {
        if (auto text = decode(data, encoding))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> PageDecoder::headerCharset(const QByteArray& contentType)
{
    // Latin-1 gives each byte a character, so this step cannot fail on odd header bytes.
    const QString value = QString::fromLatin1(contentType);
    const qsizetype at = value.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // Skips the 8 characters of "charset=" and ends the value at the next ';'. From "text/html;
    // Charset=\"UTF-8\"; a=b" the piece is "\"UTF-8\"", which unquoted turns into "utf-8". Nothing
    // after the '=' gives no pieces, and so no charset.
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
    // The encoding is not known yet, so the bytes are read as Latin-1, which leaves the ASCII of
    // tags and labels intact. The pattern cannot cross a '>', so the charset has to stand in the
    // meta tag itself; the first such tag decides.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(data.left(declarationWindow)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

std::optional<QByteArray> PageDecoder::stringEncoding(const QString& label)
{
    // Brought to the form of the table's labels, which are matched whole: " Latin1 " finds
    // "latin1" and gives "WINDOWS-1252", while "latin" alone finds nothing.
    const QByteArray name = label.trimmed().toLower().toLatin1();
    for (const Encoding& encoding : encodings) {
        for (const char* known : encoding.labels) {
            if (name == known)
                return QByteArray(encoding.name);
        }
    }
    return std::nullopt;
}

// Strict, which is what lets decodeHTML use a failure as a sign to try the next encoding. An
// encoding unknown to iconv gives none as well, so the caller cannot tell the two cases apart.
std::optional<QString> PageDecoder::decode(const QByteArray& data, const QByteArray& encoding)
{
    return decodeIn(data, encoding, false);
}

// With replacement, invalid bytes do not make the result none; an encoding that iconv cannot open
// still does.
std::optional<QString> PageDecoder::decodeReplacing(const QByteArray& data, const QByteArray& encoding)
{
    return decodeIn(data, encoding, true);
}
