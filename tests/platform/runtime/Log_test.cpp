#include "platform/runtime/Log.h"

#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using platform::Log;

namespace {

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
