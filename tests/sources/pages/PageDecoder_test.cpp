/*
 * Pins how the text of a page is worked out from its bytes: a label is found, turned into the name
 * of an encoding, and the bytes are decoded by it. The first tests take these steps one at a time,
 * and the last runs them together. There a byte-order mark comes before the header, and the header
 * before the page's own declaration. With no usable label, UTF-8, Shift_JIS and windows-1252 are
 * tried in turn, the last one taking bytes the others refuse.
 */
#include "sources/pages/PageDecoder.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(PageDecoderTest, HeaderCharsetForms)
{
    // The label comes back in lower case, without quotes or surrounding blanks, and an empty value
    // counts as no label at all.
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
    const QByteArray padding(2000, ' ');
    // The padding pushes the last declaration out of the part that is searched. The bare word
    // charset in a description is no declaration either.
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

TEST(PageDecoderTest, CharsetLabelsAsTheWebKnowsThem)
{
    // Labels are matched without regard to case or blanks around them, but quotes are not stripped
    // here, so that must happen before the call. The iso-2022-kr label is known and gives a name,
    // unlike an unknown label, which gives none.
    const struct {
        QString name;
        std::optional<QByteArray> encoding;
    } cases[] = {
        {QStringLiteral("utf8"), QByteArray("UTF-8")},
        {QStringLiteral(" Unicode-1-1-UTF-8\t"), QByteArray("UTF-8")},
        {QStringLiteral("windows-31j"), QByteArray("CP932")},
        {QStringLiteral("sjis"), QByteArray("CP932")},
        // Pages labelled Latin-1 or ASCII are written in windows-1252.
        {QStringLiteral("latin1"), QByteArray("WINDOWS-1252")},
        {QStringLiteral("iso-8859-1"), QByteArray("WINDOWS-1252")},
        {QStringLiteral("us-ascii"), QByteArray("WINDOWS-1252")},
        {QStringLiteral("iso-8859-9"), QByteArray("WINDOWS-1254")},
        {QStringLiteral("gb2312"), QByteArray("GB18030")},
        {QStringLiteral("utf-16"), QByteArray("UTF-16LE")},
        {QStringLiteral("iso-2022-kr"), QByteArray("REPLACEMENT")},
        {QStringLiteral("x-user-defined"), QByteArray("X-USER-DEFINED")},
        {QStringLiteral("\"utf-8\""), std::nullopt},
        {QStringLiteral("x-klingon"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::stringEncoding(c.name), c.encoding) << c.name.toStdString();
}

TEST(PageDecoderTest, DecodingIsStrict)
{
    // "日本" in Shift_JIS, a lone Shift_JIS lead byte, a cut UTF-8 sequence.
    const QByteArray shiftJIS("\x93\xfa\x96\x7b");
    EXPECT_EQ(PageDecoder::decode(shiftJIS, "CP932"), QStringLiteral("日本"));
    // One bad or missing byte voids the whole result: the good abc before it is not returned
    // either.
    EXPECT_EQ(PageDecoder::decode("abc\x93", "CP932"), std::nullopt);
    EXPECT_EQ(PageDecoder::decode("abc\xe6\x97", "UTF-8"), std::nullopt);
    EXPECT_EQ(PageDecoder::decode(shiftJIS, "UTF-8"), std::nullopt);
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
    // Under a UTF-8 label bad bytes become U+FFFD and the label is kept, where the strict decode
    // would return nothing. A page that names UTF-16 in readable ASCII cannot be in UTF-16, so its
    // bytes are read as UTF-8.
    const struct {
        const char* name;
        QByteArray contentType;
        // The UTF-16 case passes its length of 8, since its first byte is zero and would otherwise
        // end the string: four units of two bytes, the last being 65 E5.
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
        {"the header before the page's declaration, even where its bytes do not fit", "text/html; charset=utf-8",
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">\x93hi\x94",
         QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">\uFFFDhi\uFFFD")},
        {"a page declared UTF-8 with a few bad bytes stays UTF-8", "text/html; charset=utf-8",
         "<title>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\x80</title>\xff", QStringLiteral("<title>日本語\uFFFD</title>\uFFFD")},
        {"so does one that declares it itself", "text/html", "<meta charset=utf-8>\xe6\x97\xa5\x80",
         QStringLiteral("<meta charset=utf-8>日\uFFFD")},
        {"Latin-1 labels read as windows-1252", "text/html; charset=ISO-8859-1", "\x93quoted\x94 \x96 dash",
         QStringLiteral("“quoted” – dash")},
        {"UTF-16 without a byte-order mark follows its label", "text/html; charset=utf-16be",
         QByteArray("\0<\0p\0>\x65\xe5", 8), QStringLiteral("<p>日")},
        {"a byte-order mark before every label", "text/html; charset=windows-1252", "\xEF\xBB\xBF\xe6\x97\xa5",
         QStringLiteral("日")},
        {"a page that says UTF-16 in its own ASCII is not", "text/html", "<meta charset=utf-16>\xc3\xa9",
         QStringLiteral("<meta charset=utf-16>é")},
        {"nothing declared: windows-1252 last", "text/html", "\x93" "caf\xe9\x94\x81",
         QStringLiteral("“café”\u0081")},
    };
    // In the last case the literal is split after 93, or the letters caf would be read as more hex
    // digits. Its final byte 81 is a Shift_JIS lead byte with nothing after it, so windows-1252 is
    // left, which gives U+0081.
    for (const auto& c : cases)
        EXPECT_EQ(PageDecoder::decodeHTML(c.data, c.contentType), c.text) << c.name;
}

} // namespace
