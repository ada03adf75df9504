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
        {"letter case is the secret's own", "SK-AB/9", "SK-AB/9"},
        {"a part is no secret", "sk-Ab/", "sk-Ab/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretRedaction::redacted(c.text, token), c.redacted) << c.name;
    EXPECT_EQ(SecretRedaction::redacted(QStringLiteral("title sk-Ab/9"), token, QString()), QStringLiteral("title "));
    EXPECT_EQ(SecretRedaction::redacted(QStringLiteral("text"), QString()), QStringLiteral("text"));
}

} // namespace
