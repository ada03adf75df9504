/*
 * Checks how the bytes of a fetched page become text. headerCharset and declaredCharset read a
 * charset label from the Content-Type header and from the page's start, stringEncoding turns a
 * label into an encoding name, and decode converts strictly, giving nothing when a byte does not
 * fit. decodeHTML joins these steps: it tries the header's charset, then the page's declaration,
 * then UTF-8, Shift_JIS and Latin-1. That strictness is what lets one attempt give way to the
 * next.
 */
#include "sources/PageDecoder.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PageDecoderTest, HeaderCharsetForms)
{
    // The label ends at the next semicolon, loses surrounding spaces and single or double quotes,
    // and is lower-cased. An empty label counts as none.
    const struct {
        QByteArray contentType;
        std::optional<QString> charset;
    } cases[] = {
        {"text/html; charset=UTF-8", QStringLiteral("utf-8")},
        {"text/html; Charset=Shift_JIS; format=flowed", QStringLiteral("shift_jis")},
        {"text/html;CHARSET= windows-1252 ;", QStringLiteral("windows-1252")},
        {"text/html; charset=\"ISO-8859-1\"", QStringLiteral("iso-8859-1")},
        {"text/html; charset='euc-jp'", QStringLiteral("euc-jp")},
        {"text/html", std::nullopt},
        {"", std::nullopt},
        {"text/html; charset=;", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::headerCharset(c.contentType), c.charset) << c.contentType.constData();
}

TEST(PageDecoderTest, DeclaredCharsetInTheFirstKilobyte)
{
    // The 2000 spaces push the declaration past the first kilobyte, where it no longer counts.
    const QByteArray padding(2000, ' ');
    const struct {
        QByteArray page;
        std::optional<QString> charset;
    } cases[] = {
        {"<html><head><meta charset=\"Windows-1252\">", QStringLiteral("windows-1252")},
        {"<META CHARSET=shift_jis>", QStringLiteral("shift_jis")},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", QStringLiteral("iso-8859-1")},
        {"<meta name=\"description\" content=\"no charset here\">", std::nullopt},
        {"<html>" + padding + "<meta charset=\"euc-jp\">", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::declaredCharset(c.page), c.charset) << c.page.left(60).constData();
}

TEST(PageDecoderTest, CharsetNamesKnownHere)
{
    // The result is the name that decode takes. A label still in quotes is unknown here, so quotes
    // have to be removed before this step, as headerCharset does.
    const struct {
        QString name;
        std::optional<QByteArray> encoding;
    } cases[] = {
        {QStringLiteral("utf8"), QByteArray("UTF-8")},
        {QStringLiteral("windows-31j"), QByteArray("CP932")},
        {QStringLiteral("sjis"), QByteArray("CP932")},
        {QStringLiteral("latin1"), QByteArray("ISO-8859-1")},
        {QStringLiteral("windows-1252"), QByteArray("WINDOWS-1252")},
        {QStringLiteral("\"utf-8\""), std::nullopt},
        {QStringLiteral("x-user-defined"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::stringEncoding(c.name), c.encoding) << c.name.toStdString();
}

TEST(PageDecoderTest, DecodingIsStrict)
{
    // "日本" in Shift_JIS, a lone Shift_JIS lead byte, a cut UTF-8 sequence.
    const QByteArray shiftJIS("\x93\xfa\x96\x7b");
    EXPECT_EQ(PageDecoder::decode(shiftJIS, "CP932"), QStringLiteral("日本"));
    // The lead byte 93 has no second byte, so the whole result is empty; the readable abc before
    // it is not returned on its own.
    EXPECT_EQ(PageDecoder::decode("abc\x93", "CP932"), std::nullopt);
    EXPECT_EQ(PageDecoder::decode("abc\xe6\x97", "UTF-8"), std::nullopt);
    // The byte 93 is a continuation byte in UTF-8 and cannot start a character.
    EXPECT_EQ(PageDecoder::decode(shiftJIS, "UTF-8"), std::nullopt);
    // Bytes 80, 93 and 94 are the euro sign and curly quotes in Windows-1252 but control codes in
    // ISO-8859-1, so the two must not be treated as one.
    EXPECT_EQ(PageDecoder::decode("\x80\x93quoted\x94", "WINDOWS-1252"), QStringLiteral("€“quoted”"));
    EXPECT_EQ(PageDecoder::decode("\xe9", "ISO-8859-1"), QStringLiteral("é"));
    // A stateful encoding is closed properly: ISO-2022-JP "日本" with its escapes.
    EXPECT_EQ(PageDecoder::decode("\x1b$BF|K\\\x1b(B", "ISO-2022-JP"), QStringLiteral("日本"));
}

TEST(PageDecoderTest, ChoiceOfCharset)
{
    // "Cafés et thés" in Latin-1: the bytes also pass as Shift_JIS, so only a declaration saves them.
    const QByteArray latin1Words("Caf\xe9s et th\xe9s");
    const QString words = QStringLiteral("Cafés et thés");
    const QByteArray shiftJISWords("\x93\xfa\x96\x7b\x8c\xea"); // 日本語
    // The rows also fix the order of the fallbacks. The bytes C3 AF are valid in Shift_JIS too, as
    // two half-width katakana, so UTF-8 has to be tried first to get ï. A final E9 is a lead byte
    // without a partner, which fails in UTF-8 and Shift_JIS and leaves Latin-1; that one accepts
    // any byte and so must come last.
    const struct {
        const char* name;
        QByteArray contentType;
        QByteArray data;
        QString text;
    } cases[] = {
        {"header names the charset", "text/html; charset=Shift_JIS", shiftJISWords, QStringLiteral("日本語")},
        {"unknown header charset falls back to UTF-8", "text/html; charset=x-unknown", "na\xc3\xafve",
         QStringLiteral("naïve")},
        {"no charset, Shift_JIS bytes", "text/html", shiftJISWords, QStringLiteral("日本語")},
        {"no charset, plain Latin-1", "text/html", "caf\xe9", QStringLiteral("café")},
        {"a page's meta charset before the fallbacks", "text/html",
         "<meta charset=\"iso-8859-1\">" + latin1Words, QStringLiteral("<meta charset=\"iso-8859-1\">") + words},
        {"the header before the page's declaration", "text/html; charset=utf-8",
         "<meta charset=\"shift_jis\">\xc3\xa9", QStringLiteral("<meta charset=\"shift_jis\">é")},
        {"a header charset that does not fit gives way to the declaration", "text/html; charset=utf-8",
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">\x93hi\x94",
         QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">“hi”")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::decodeHTML(c.data, c.contentType), c.text) << c.name;
}

} // namespace
