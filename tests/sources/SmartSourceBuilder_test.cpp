#include "sources/SmartSourceBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(StandaloneURLTest, OnlyOneWebAddressWithAShortLabelQualifies)
{
    struct Case {
        const char* text;
        std::optional<QString> url;
    };
    const QList<Case> cases = {
        {"https://example.com", "https://example.com"},
        {"  http://example.com/a/b?c=d#e \n", "http://example.com/a/b?c=d#e"},
        {"HTTPS://Example.com/Path", "https://example.com/Path"},
        {"www.example.com", "http://www.example.com"},
        {"example.org/docs", "http://example.org/docs"},
        {"(https://example.com/x).", "https://example.com/x"},
        {"Docs: https://example.com", "https://example.com"},
        {"see this: https://example.com", "https://example.com"},      // 9 other characters
        {"read this one https://example.com", std::nullopt},           // 13 other characters
        {"abcdefghijk https://example.com", "https://example.com"},    // 11
        {"abcdefghijkl https://example.com", std::nullopt},            // 12
        {"https://example.com https://example.org", std::nullopt},
        {"https://example.com me@example.org", std::nullopt},           // an e-mail address is a link too
        {"example.com, example.org", std::nullopt},
        {"e.g. https://example.com", "https://example.com"},
        {"ftp://files.example.com/a.zip", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"someone@example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"http://", std::nullopt},
        {"just some words", std::nullopt},
        {"version 1.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = SmartSourceBuilder::standaloneURL(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.url.has_value());
        if (url && c.url)
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.url);
    }
}

} // namespace
