// The test session itself: it runs nothing on a display whose window manager never answered.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SessionTest, AWindowManagerThatNeverAnswersStopsTheSessionBeforeTheCommand)
{
    // Two ways to fail: a process that stays alive without ever acting as a window manager, and
    // one that is gone at once. With exec, sleep takes over the script's own process, so no
    // separate child is left behind if that process is killed.
    const struct {
        const char* name;
        const char* windowManager;
    } cases[] = {
        {"never answers", "exec sleep 600"},
        {"ends at once", "exit 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QFile openbox(folder.filePath(QStringLiteral("openbox")));
        ASSERT_TRUE(openbox.open(QIODevice::WriteOnly));
        openbox.write(QByteArray("#!/bin/sh\n") + c.windowManager + "\n");
        // Closing flushes the script to disk before the session runs it.
        openbox.close();
        // Without the execute permission the search through PATH would pass over this file.
        openbox.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess session;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A session of its own, outside the one these tests run in.
        environment.remove(QStringLiteral("VENDRIGAL_SESSION_INNER"));
        environment.remove(QStringLiteral("VENDRIGAL_SESSION_STATE"));
        // The folder comes first so that this openbox hides an installed one; the rest of PATH
        // stays for the other programs.
        environment.insert(QStringLiteral("PATH"), folder.path() + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("VENDRIGAL_SESSION_WAIT"), QStringLiteral("3"));
        session.setProcessEnvironment(environment);
        // The command would create this file, so its absence shows the command never ran. Each
        // case has its own folder, so one can't affect the other.
        const QString ran = folder.filePath(QStringLiteral("ran"));
        session.start(QStringLiteral(VENDRIGAL_SOURCE_DIR "/scripts/session.sh"), {QStringLiteral("touch"), ran});
        ASSERT_TRUE(session.waitForFinished(120000));

        EXPECT_NE(session.exitCode(), 0);
        EXPECT_TRUE(session.readAllStandardError().contains("the window manager (openbox) did not answer"));
        EXPECT_FALSE(QFile::exists(ran)) << "the command ran without a window manager";
    }
}

} // namespace
