// The stores survive a kill -9 in the middle of a burst of writes: the defaults file stays readable and
// every entry that was reported written is there after a restart. The program has no way yet to add
// entries from outside, so a child copy of this test program does the writing.
#include "snippets/SnippetManager.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

constexpr const char* writerDirVariable = "VENDRIGAL_STORE_WRITER_DIR";
// Entries the child adds between two waits for its settings file.
constexpr int burst = 3;

QString entry(int i)
{
    return QStringLiteral("entry %1 \U0001F4CB").arg(i);
}

// Starts the writer, lets it report `atLeast` stored entries, kills it with SIGKILL and returns the
// highest entry it reported.
int runWriterAndKill(const QString& dir, int atLeast)
{
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(writerDirVariable, dir);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=StoreCrashWriter.DISABLED_WritesUntilKilled"});
    if (!writer.waitForStarted(10000))
        return -1;
    int reported = -1;
    QByteArray pending;
    const auto consume = [&] {
        pending += writer.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("stored "))
                reported = line.mid(7).toInt();
        }
    };
    while (reported < atLeast && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(1000);
        consume();
    }
    writer.kill();
    writer.waitForFinished(10000);
    // Lines already in the pipe were printed after their entry was stored.
    consume();
    return reported;
}

} // namespace

// The child: adds entries to the queue and the snippets in bursts; once the settings file holds a burst
// it prints "stored N" for the last entry, until it is killed. Disabled, so that only the parent below
// runs it.
TEST(StoreCrashWriter, DISABLED_WritesUntilKilled)
{
    const QByteArray dir = qgetenv(writerDirVariable);
    ASSERT_FALSE(dir.isEmpty());
    qputenv("VENDRIGAL_CONFIG_DIR", dir);
    UserDefaults::resetAll();
    AppSettings::setHistoryLimit(0, true);
    HistoryManager queue;
    SnippetManager snippets;
    for (int i = 0; i < 100000; ++i) {
        queue.add(entry(i));
        snippets.addOrUpdate({QStringLiteral("t%1").arg(i), entry(i)});
        if (i % burst != burst - 1)
            continue;
        ASSERT_TRUE(UserDefaults::standard().flush());
        std::printf("stored %d\n", i);
        std::fflush(stdout);
    }
}

TEST(StoreCrash, KillDuringABurstLosesNoReportedEntry)
{
    for (const int killAfter : {40, 150, 260}) {
        SCOPED_TRACE(killAfter);
        QTemporaryDir dir;
        const int reported = runWriterAndKill(dir.path(), killAfter);
        ASSERT_GE(reported, killAfter);

        const QString file = dir.path() + "/" + UserDefaults::StandardSuite + ".json";
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        QJsonDocument::fromJson(stored.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList({"*.corrupt-*"}, QDir::Files), QStringList());

        // Restart: load both stores from the file alone.
        testsupport::ScopedEnv env;
        env.set("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
        UserDefaults::resetAll();
        HistoryManager queue;
        SnippetManager snippets;
        ASSERT_GE(queue.items().size(), reported + 1);
        ASSERT_GE(snippets.snippets.size(), reported + 1);
        // Newest first; entries of the next burst, written but not yet reported, may stand before them.
        const qsizetype offset = queue.items().size() - (reported + 1);
        EXPECT_LE(offset, burst);
        for (int i = 0; i <= reported; ++i) {
            ASSERT_EQ(queue.items().at(offset + reported - i), entry(i));
            ASSERT_EQ(snippets.snippets.at(i), (Snippet{QStringLiteral("t%1").arg(i), entry(i)}));
        }
        UserDefaults::resetAll();
    }
}
