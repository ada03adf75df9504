#include "common/SecretRedaction.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretRedactionTest, TheSecretGoesInEveryFormABodyCarriesIt)
{
    const QString token = QStringLiteral("sk-Ab/9");
    const struct {
        const char* name;
        QString text;
        QString redacted;
    } cases[] = {
        {"as written", "bad token sk-Ab/9 here", "bad token [token] here"},
        {"twice", "sk-Ab/9sk-Ab/9", "[token][token]"},
        {"JSON-escaped characters", R"({"error":"bad \u0073k-\u0041b\/9"})", R"({"error":"bad [token]"})"},
        {"JSON-escaped in upper case", R"(\u0073\u006B\u002D\u0041\u0062\u002F\u0039)", "[token]"},
        {"percent-encoded", "token=sk-Ab%2F9&x=%73%6b%2d%41%62%2f%39", "token=[token]&x=[token]"},
        {"HTML character references", "&#115;k-Ab&#x2F;9 &#0065;", "[token] &#0065;"},
        {"character references without their ';'", "&#115&#107-Ab&#47&#57 &#115&#x6Bx", "[token] &#115&#x6Bx"},
        {"a reference whose digits go on is another character", "&#1151k-Ab/9", "&#1151k-Ab/9"},
        {"split by zero-width characters and soft hyphens",
         QStringLiteral("s\u200Bk\u00AD-\u200D\u2060Ab\uFEFF/9"), "[token]"},
        {"split by them in their written forms", R"(sk&shy;-A\u200bb&#8203/%E2%80%8B9 s&zwj;k-Ab/9)", "[token] [token]"},
        {"invisible characters around it stay", QStringLiteral("\u200Bsk-Ab/9\u00AD"), QStringLiteral("\u200B[token]\u00AD")},
        {"taking it out leaves another", "sk-sk-Ab/9Ab/9", "sk-[token]Ab/9"},
        {"letter case is the secret's own", "SK-AB/9", "SK-AB/9"},
        {"a part is no secret", "sk-Ab/", "sk-Ab/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretRedaction::redacted(c.text, token), c.redacted) << c.name;
    EXPECT_EQ(SecretRedaction::redacted(QStringLiteral("title sk-Ab/9"), token, QString()), QStringLiteral("title [token]"))
        << "never replaced by nothing";
    EXPECT_EQ(SecretRedaction::redacted(QStringLiteral("text"), QString()), QStringLiteral("text"));
}

// Taking an occurrence out must neither leave one behind nor let the mark help make up a new one.
TEST(SecretRedactionTest, NothingOfTheSecretIsLeftWhateverTheMark)
{
    const struct {
        QString secret;
        QString text;
        QString mark;
        QString redacted;
    } cases[] = {
        {"tokA-xyz", "tokAtokA-xyz-xyz", "[token]", "tokA[token]-xyz"},
        {"tokA-xyz", "tokAtokA-xyz-xyz", "", "tokA[token]-xyz"},
        {"]x", "]]xx", "[token]", QStringLiteral("]\u2039token\u203Ax")},
        {"ok", "look", "[token]", QStringLiteral("lo\u2588")},
        {"pw", "xpwpwy", "pw", "x[token][token]y"},
    };
    for (const auto& c : cases) {
        const QString redacted = SecretRedaction::redacted(c.text, c.secret, c.mark);
        EXPECT_EQ(redacted, c.redacted) << c.secret.toStdString() << " in " << c.text.toStdString();
        EXPECT_EQ(SecretRedaction::redacted(redacted, c.secret, c.mark), redacted) << "none is left";
    }
}

// A bearer token of a few kilobytes (a signed token with its claims) is no harder to find than a short one.
TEST(SecretRedactionTest, ALongSecretIsTakenOutToo)
{
    QString token;
    for (int i = 0; i < 4096; ++i)
        token += QChar(u'a' + (i * 7) % 26);
    EXPECT_EQ(SecretRedaction::redacted("bad token " + token + " here", token), QStringLiteral("bad token [token] here"));
    QString escaped;
    for (const QChar c : token.left(2048))
        escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    EXPECT_EQ(SecretRedaction::redacted(escaped + token.mid(2048), token), QStringLiteral("[token]"));
}

TEST(SecretRedactionTest, ATextOfNothingButTheSecret)
{
    const QString token = QStringLiteral("sk-Ab/9");
    EXPECT_TRUE(SecretRedaction::holdsNothingElse(QStringLiteral(" sk-Ab/9\n"), token));
    EXPECT_TRUE(SecretRedaction::holdsNothingElse(QStringLiteral("sk-Ab/9 \\u0073k-Ab/9"), token));
    EXPECT_FALSE(SecretRedaction::holdsNothingElse(QStringLiteral("Kettle sk-Ab/9"), token));
    EXPECT_FALSE(SecretRedaction::holdsNothingElse(QStringLiteral("Kettle"), token));
    EXPECT_FALSE(SecretRedaction::holdsNothingElse(QStringLiteral(" "), token));
}

} // namespace
