#include "platform/runtime/Log.h"

#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using platform::Log;

namespace {

// Whatever a line quotes, it stays one line: a peer's text can neither start a line that looks like the
// program's nor steer the terminal that shows the log.
TEST(LogTest, EveryLineIsOneLineWhateverItQuotes)
{
    const struct {
        const char* name;
        QString text;
        QString written;
    } cases[] = {
        {"plain", "title: Kettle", "title: Kettle"},
        {"a carriage return", "title: Kettle\r[AppDelegate] forged", "title: Kettle\\r[AppDelegate] forged"},
        {"a line feed and a tab", "a\nb\tc", "a\\nb\\tc"},
        {"a terminal escape", "red \x1b[31mtext", "red \\u001b[31mtext"},
        {"a next-line control", QStringLiteral("a\u0085b"), "a\\u0085b"},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), "a\\u2028b\\u2029c"},
        {"escaped already", "a\\nb", "a\\nb"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        Log::line(c.text);
        ASSERT_EQ(log.lines.size(), 1) << c.name;
        EXPECT_EQ(log.lines.first(), c.written) << c.name;
    }
}

// A value from outside can be megabytes long: its line keeps what a person reads and says how much
// it left out, never cutting a character in two.
TEST(LogTest, LongLinesAreCut)
{
    testsupport::LogCapture log;
    const QString exact(Log::maxLineLength, u'a');
    const QString pair = QStringLiteral("\U0001F600");

    Log::line(exact);
    Log::line(exact + QStringLiteral("bcd"));
    Log::line(QString(Log::maxLineLength - 1, u'a') + pair + QStringLiteral("b"));
    Log::line(QStringLiteral("title=") + QString(5000000, u'x'));

    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_EQ(log.lines[0], exact);
    EXPECT_EQ(log.lines[1], exact + QStringLiteral("… (3 more characters)"));
    EXPECT_EQ(log.lines[2], QString(Log::maxLineLength - 1, u'a') + QStringLiteral("… (3 more characters)"));
    EXPECT_EQ(log.lines[3], QStringLiteral("title=") + QString(Log::maxLineLength - 6, u'x')
                                + QStringLiteral("… (%1 more characters)").arg(5000000 + 6 - Log::maxLineLength));
}

} // namespace
