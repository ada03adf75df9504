/*
 * Feeds raw byte strings straight to HttpRequestParser::parse, with no socket, and checks the
 * status and the parsed head. The cases cover where a head ends, which header lines are kept, and
 * which of several lengths counts. The calls share no state, so their order does not matter.
 */
#include "smartfill/bridge/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace {

using Status = HttpRequestParser::Status;

TEST(HttpRequestParserTest, HeadEndsAtTheFirstEmptyLine)
{
    EXPECT_EQ(HttpRequestParser::parse("GET /health HTTP/1.1\r\nHost: a\r\n").status, Status::incomplete);
    // Bare line feeds do not end a head; only CR LF CR LF does.
    EXPECT_EQ(HttpRequestParser::parse("GET /health HTTP/1.1\n\n").status, Status::incomplete);
    // 0xC3 opens a two-byte UTF-8 character that CR cannot continue, so this finished head is
    // refused, not waited for.
    EXPECT_EQ(HttpRequestParser::parse("GET / HTTP/1.1\r\nX: \xc3\r\n\r\n").status, Status::malformed);

    // Bytes after the head are the body's, whatever they are.
    const auto result = HttpRequestParser::parse("GET / HTTP/1.1\r\nHost: a\r\n\r\n\xff\r\n\r\nX: y");
    EXPECT_EQ(result.status, Status::complete);
    EXPECT_EQ(result.head.requestLine, "GET / HTTP/1.1");
    // 14 + 2 bytes of request line, 7 + 2 of Host and 2 for the empty line make 27.
    EXPECT_EQ(result.head.bodyOffset, 27);
    EXPECT_EQ(result.head.values("x"), QStringList());
}

TEST(HttpRequestParserTest, HeaderLines)
{
    const auto head = HttpRequestParser::parse("POST /p HTTP/1.1\r\n"
                                               "Host:\t127.0.0.1:1 \r\n"
                                               "no colon here\r\n"
                                               "ORIGIN: chrome-extension://x\r\n"
                                               ": nameless\r\n"
                                               "origin:second\r\n\r\n")
                          .head;
    EXPECT_EQ(head.values("host"), QStringList({"127.0.0.1:1"}));
    EXPECT_EQ(head.values("Origin"), QStringList({"chrome-extension://x", "second"}));
    // The line without a colon and the one without a name are dropped.
    EXPECT_EQ(head.headers.size(), 3);
}

TEST(HttpRequestParserTest, ContentLength)
{
    struct Case {
        QByteArray lines;
        qint64 length;
        bool invalid;
    };
    // Unreadable lines are skipped and keep the earlier value. A negative or overflowing length is
    // flagged, but a good line after it clears the flag: -3, then 4, gives 4.
    const QList<Case> cases = {
        {"", 0, false},
        {"Content-Length: 12\r\n", 12, false},
        {"content-length:+7\r\n", 7, false},
        {"Content-Length: 5\r\nContent-Length: 9\r\n", 9, false},
        {"Content-Length: 5\r\nContent-Length: nine\r\n", 5, false},
        {"Content-Length: 5\r\nContent-Length: 9 9\r\n", 5, false},
        {"Content-Length: 5\r\nContent-Length:\r\n", 5, false},
        {"Content-Length: -0\r\n", 0, false},
        {"Content-Length: -3\r\n", 0, true},
        {"Content-Length: 9223372036854775808\r\n", 0, true},
        {"Content-Length: -3\r\nContent-Length: 4\r\n", 4, false},
        {"Content-Length : 4\r\n", 0, false},
        {"X-Content-Length: 4\r\n", 0, false},
    };
    for (const Case& testCase : cases) {
        const auto head = HttpRequestParser::parse("POST / HTTP/1.1\r\n" + testCase.lines + "\r\n").head;
        EXPECT_EQ(head.contentLength, testCase.length) << testCase.lines.toStdString();
        EXPECT_EQ(head.hasInvalidContentLength, testCase.invalid) << testCase.lines.toStdString();
    }
}

} // namespace
