/*
 * Drives the store for secrets against a fake secret service and checks results, calls to the
 * service and log lines together. The fixture runs each coroutine to its end, and takeCalls and
 * takeLog return only what is new since the last look, so a test can show that a step was answered
 * from the cache by finding no call. Tests for stored data look into the fake directly or make a
 * second store, whose cache is still empty. The last two tests leave this one-by-one pattern, for
 * operations that overlap and for many threads.
 */
#include "secure/SecretServiceSecureStore.h"

#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using platform::fake::FakeSecretService;

namespace {

const QString service = "com.vendrigal.secure";

class SecretServiceSecureStoreTest : public testing::Test {
protected:
    FakeSecretService& secrets() { return *environment.fakes.secrets; }
    // The store's calls to the secret service and its log lines since the last look.
    QStringList takeCalls()
    {
        // The fake's list of calls keeps growing, so a position is remembered and only the part
        // after it is returned. The log belongs to the fixture and is simply emptied.
        const QStringList all = secrets().calls();
        const QStringList fresh = all.mid(seenCalls_);
        seenCalls_ = int(all.size());
        return fresh;
    }
    QStringList takeLog()
    {
        const QStringList fresh = log.lines;
        log.lines.clear();
        return fresh;
    }

    // The operations, run to their end.
    std::optional<QString> read(const QString& key) { return QCoro::waitFor(store.read(key)); }
    // waitFor runs an event loop until the task is done, so a test can treat the coroutine as a
    // plain call.
    bool save(const QString& value, const QString& key) { return QCoro::waitFor(store.save(value, key)); }
    bool remove(const QString& key) { return QCoro::waitFor(store.deleteValue(key)); }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
    // Declared last because making the store already writes "Initialized." to the log, which must
    // be capturing by then. Members are destroyed in reverse order, so the store also goes before
    // the fakes and the log.
    SecretServiceSecureStore store;

private:
    int seenCalls_ = 0;
};

} // namespace

TEST_F(SecretServiceSecureStoreTest, ReadOfAMissingItemAsksOnceAndThenAnswersFromTheCache)
{
    // Empties the log of the line from construction, so that the next look holds only what the
    // read wrote.
    EXPECT_EQ(takeLog(), QStringList{"[SecretService] Initialized."});
    EXPECT_EQ(read("token"), std::nullopt);
    EXPECT_EQ(takeCalls(), QStringList{"secret lookup com.vendrigal.secure token"});
    EXPECT_EQ(takeLog(), QStringList({"[SecretService] ACCESS: secret lookup (READ) for 'token' from service "
                                      "'com.vendrigal.secure'.",
                                      "[SecretService] ACCESS: Item 'token' not found."}));
    // That the item is missing is remembered as well, so the second read makes no call.
    EXPECT_EQ(read("token"), std::nullopt);
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(SecretServiceSecureStoreTest, SaveAddsThenSkipsAnEqualValueThenUpdates)
{
    // The first save of a key looks it up, because the store has to know whether to add, update or
    // skip. Later saves compare with the cached value and need no lookup.
    EXPECT_TRUE(save("first", "token"));
    EXPECT_EQ(takeCalls(), QStringList({"secret lookup com.vendrigal.secure token",
                                        "secret store com.vendrigal.secure token"}));
    EXPECT_EQ(takeLog(), QStringList({"[SecretService] Initialized.",
                                      "[SecretService] ACCESS: secret lookup (READ) for 'token' from service "
                                      "'com.vendrigal.secure'.",
                                      "[SecretService] ACCESS: Item 'token' not found.",
                                      "[SecretService] ADD: Creating new item for 'token'.",
                                      "[SecretService] ADD: Successfully added 'token'."}));
    EXPECT_EQ(secrets().item(service, "token"), QByteArray("first"));

    EXPECT_TRUE(save("first", "token"));
    EXPECT_TRUE(takeCalls().isEmpty());
    EXPECT_TRUE(takeLog().isEmpty());

    // The cached value differs, so there is one write, logged as an update and not as an add.
    EXPECT_TRUE(save("second", "token"));
    EXPECT_EQ(takeCalls(), QStringList{"secret store com.vendrigal.secure token"});
    EXPECT_EQ(takeLog(), QStringList({"[SecretService] UPDATE: Changing 'token' value.",
                                      "[SecretService] UPDATE: Successfully updated 'token'."}));
    EXPECT_EQ(read("token"), QString("second"));
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(SecretServiceSecureStoreTest, ItemFromAnEarlierRunIsFoundOnFirstSave)
{
    // The item is put straight into the service, so the store's cache knows nothing of it. The
    // lookup finds an equal value, and the write is left out.
    secrets().setItem(service, "token", "kept");
    EXPECT_TRUE(save("kept", "token"));
    EXPECT_EQ(takeCalls(), QStringList{"secret lookup com.vendrigal.secure token"});
    const QStringList lines = takeLog();
    EXPECT_TRUE(lines.contains("[SecretService] ACCESS: Successfully retrieved 'token'."));
    EXPECT_EQ(lines.last(), "[SecretService] SAVE: Value for 'token' matches current state. Skipping write.");

    save("kept", "token");
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(SecretServiceSecureStoreTest, DeleteOfAMissingItemCountsAsRemoved)
{
    // A delete makes no lookup first; removing what is not there gives the same result as removing
    // an item.
    EXPECT_TRUE(remove("token"));
    EXPECT_EQ(takeCalls(), QStringList{"secret remove com.vendrigal.secure token"});
    EXPECT_EQ(takeLog(), QStringList({"[SecretService] Initialized.", "[SecretService] DELETE: Removing item 'token'.",
                                      "[SecretService] DELETE: Successfully removed 'token' (or not found)."}));
    // The delete also leaves the key cached as missing, so this read makes no call.
    EXPECT_EQ(read("token"), std::nullopt);
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(SecretServiceSecureStoreTest, DeleteRemovesTheItemAndTheCachedValue)
{
    EXPECT_TRUE(save("value", "token"));
    EXPECT_TRUE(remove("token"));
    EXPECT_EQ(secrets().item(service, "token"), std::nullopt);
    EXPECT_EQ(read("token"), std::nullopt);
    // A new run reads the store again and finds nothing either.
    SecretServiceSecureStore restarted;
    EXPECT_EQ(QCoro::waitFor(restarted.read("token")), std::nullopt);
}

TEST_F(SecretServiceSecureStoreTest, FailuresAreLoggedWithTheStatusAndNeverPassedOn)
{
    secrets().setItem(service, "token", "old");
    // The number and the text given here come back in the log line, while the caller sees only
    // nullopt, just as for a missing item.
    secrets().failCalls(FakeSecretService::Call::lookup, 2, "The name is not activatable");
    EXPECT_EQ(read("token"), std::nullopt);
    EXPECT_EQ(takeLog().last(), "[SecretService] ACCESS: FAILED for 'token': 2 (The name is not activatable)");

    // A failed read is not remembered: once the service answers, the item is found.
    secrets().clearFailures();
    EXPECT_EQ(read("token"), QString("old"));

    secrets().failCalls(FakeSecretService::Call::store, 4, "Locked");
    EXPECT_FALSE(save("new", "token"));
    EXPECT_EQ(takeLog().last(), "[SecretService] UPDATE: FAILED for 'token': 4 (Locked)");
    // The cache changes only when the write succeeds, so the value from before the failed save is
    // still read.
    EXPECT_EQ(read("token"), QString("old"));

    // Only writes fail at this point, so the lookup works and finds nothing, which makes this an
    // add. Its value is not cached either.
    EXPECT_FALSE(save("fresh", "other"));
    EXPECT_EQ(takeLog().last(), "[SecretService] ADD: FAILED for 'other': 4 (Locked)");
    EXPECT_EQ(read("other"), std::nullopt);

    secrets().failCalls(FakeSecretService::Call::remove, 9, "Denied");
    EXPECT_FALSE(remove("token"));
    EXPECT_EQ(takeLog().last(), "[SecretService] DELETE: FAILED for 'token': 9 (Denied)");
    // After a failed delete the key reads as none, whereas a failed save keeps the old value.
    EXPECT_EQ(read("token"), std::nullopt);
}

TEST_F(SecretServiceSecureStoreTest, AStoredValueThatIsNotUtf8ReadsAsNone)
{
    // The byte 0xff never occurs in UTF-8. The status in the log line is 0 because the lookup
    // itself succeeded and only the decoding failed.
    secrets().setItem(service, "token", QByteArray("\xff\xfe bad", 6));
    EXPECT_EQ(read("token"), std::nullopt);
    EXPECT_EQ(takeLog().last(), "[SecretService] ACCESS: FAILED for 'token': 0 (the stored value is not UTF-8 text)");
}

TEST_F(SecretServiceSecureStoreTest, ValuesKeepEveryCharacterAndNeverReachTheLog)
{
    // Holds an accented letter, a character outside the basic plane (two UTF-16 units, four bytes
    // in UTF-8), quotes and a line break, which a careless conversion would change.
    const QString value = "s3cr\u00E9t \U0001F511 \"quoted\"\nline";
    save(value, "token");
    EXPECT_EQ(secrets().item(service, "token"), value.toUtf8());
    SecretServiceSecureStore restarted;
    // Read through a second store, so the value comes from the service and not from the first
    // store's cache.
    EXPECT_EQ(QCoro::waitFor(restarted.read("token")), value);
    // Looks for the plain ASCII start of the value, which would be found even if the rest were
    // logged in an escaped form.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("s3cr")) << line.toStdString();
}

TEST_F(SecretServiceSecureStoreTest, AWaitingKeyringNeverBlocksTheCallerAndCallsKeepTheirOrder)
{
    // The calls are held before the first operation, so all four are under way before one can
    // finish. None is awaited yet.
    secrets().holdCalls();
    QCoro::Task<bool> first = store.save("first", "token");
    QCoro::Task<std::optional<QString>> readFirst = store.read("token");
    QCoro::Task<bool> second = store.save("second", "token");
    QCoro::Task<std::optional<QString>> readSecond = store.read("token");

    // The caller's event loop goes on while the keyring holds the first call.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    QDeadlineTimer deadline(5000);
    // Waits for both signs: the timer shows that this thread's events are handled, and the held
    // call shows that the service was really reached. The deadline keeps a blocked store from
    // hanging the test.
    while ((!timerFired || secrets().heldCallCount() == 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(timerFired);
    // Four operations are waiting but only one call has reached the service, as the others queue
    // behind it.
    EXPECT_EQ(secrets().heldCallCount(), 1);
    EXPECT_FALSE(first.isReady());

    secrets().releaseCalls();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    // This read was asked for before the second save, so it must give "first", although the second
    // save was requested before any call was released.
    EXPECT_EQ(QCoro::waitFor(std::move(readFirst)), QString("first"));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(QCoro::waitFor(std::move(readSecond)), QString("second"));
}

TEST_F(SecretServiceSecureStoreTest, CallsFromManyThreadsRunOneAtATimeOnTheWorker)
{
    std::vector<std::thread> threads;
    std::atomic<int> readsMatching{0};
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            const QString key = QStringLiteral("key%1").arg(t);
            for (int i = 0; i < 50; ++i) {
                const QString value = QStringLiteral("value %1 %2").arg(t).arg(i);
                save(value, key);
                // Each thread has a key of its own, so a read right after its save must give that
                // value whatever the other threads do. A mix-up between keys or a lost write would
                // lower the count.
                if (read(key) == value)
                    ++readsMatching;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(readsMatching.load(), 8 * 50);
    // The last value each thread saved is number 49, and it must have reached the service and not
    // only the cache.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(secrets().item(service, QStringLiteral("key%1").arg(t)), QStringLiteral("value %1 49").arg(t).toUtf8());
}
