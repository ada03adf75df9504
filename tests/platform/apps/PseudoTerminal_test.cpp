#include "platform/apps/PseudoTerminal.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A terminal emulator holds the master side of the pseudo-terminal its shell runs on; other programs,
// and the shell itself (which holds the other side), hold none.
TEST(PseudoTerminalTest, AProcessHoldingAMasterSideIsATerminal)
{
    QProcess plain;
    plain.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(plain.waitForStarted());
    EXPECT_FALSE(platform::PseudoTerminal::masterHeldBy(plain.processId()));
    plain.kill();
    plain.waitForFinished();

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    EXPECT_TRUE(platform::PseudoTerminal::masterHeldBy(::getpid()));
    ::close(master);
}

TEST(PseudoTerminalTest, NoProcessIsNoTerminal)
{
    for (const qint64 pid : {qint64(0), qint64(-1), qint64(0x7ffffff0)})
        EXPECT_FALSE(platform::PseudoTerminal::masterHeldBy(pid)) << pid;
}

} // namespace
