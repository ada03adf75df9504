/*
 * Checks a queue of texts, newest first, that is loaded from the defaults store on construction
 * and written back when it changes. Adding trims the text, ignores empty ones and repeats of the
 * newest entry, cuts the queue to the history limit and schedules the added() signal for later.
 * Tests must therefore run the fake clock before they look at reports, whereas items() and the
 * stored array can be compared at once. Restarting resets the store and builds a new queue, which
 * shows what really reached the file.
 */
#include "stores/HistoryManager.h"

#include "stores/AppSettings.h"
#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::UserDefaults;

namespace {

class HistoryManagerTest : public testing::Test {
protected:
    // Undefined marks a missing key, which keeps it apart from the empty array that a cleared
    // queue stores.
    QJsonValue stored() { return UserDefaults::standard().value("savedSnippets").value_or(QJsonValue::Undefined); }
    void store(const QJsonArray& queue) { UserDefaults::standard().set("savedSnippets", queue); }
    // Makes a new queue from the file alone, as a new run of the program would.
    std::unique_ptr<HistoryManager> restart()
    {
        UserDefaults::resetAll();
        return std::make_unique<HistoryManager>();
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
};

} // namespace

TEST_F(HistoryManagerTest, AddDropsOnlyTrailingWhiteSpace)
{
    struct Row {
        QString text;
        QString entry;
    };
    // Trimming works at the end alone and goes by Unicode white space, so no-break and ideographic
    // spaces go too. In the row with U+0301 the last character is the combining mark, so the space
    // before it is not trailing and has to stay.
    const Row rows[] = {
        {"  hello \t\n\r\n", "  hello"},
        {"a\u00A0\u2028\u2029\u0085\u3000\u2003", "a"},
        // Not white space: zero-width space, word joiner, a combining mark on a space.
        {"a\u200B", "a\u200B"},
        {"a\u2060", "a\u2060"},
        {"a \u0301", "a \u0301"},
        // Emoji sequences keep their joiners and selectors.
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 ", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"\u2764\uFE0F\n", "\u2764\uFE0F"},
        {"e\u0301\t", "e\u0301"},
        {"line one\n\nline two\n", "line one\n\nline two"},
    };
    for (const Row& row : rows) {
        // Each row builds a new queue, which would otherwise load the entry stored by the row
        // before.
        UserDefaults::standard().remove("savedSnippets");
        HistoryManager queue;
        queue.add(row.text);
        EXPECT_EQ(queue.items(), QStringList{row.entry}) << row.entry.toStdString();
    }
}

TEST_F(HistoryManagerTest, EmptyAndRepeatedTextsAreIgnored)
{
    HistoryManager queue;
    QList<int> counts;
    QObject::connect(&queue, &HistoryManager::added, [&](int count, QScreen*) { counts.append(count); });
    // Trimming comes before both checks, so "A  \n" counts as a repeat of "A" and white space
    // alone as empty. Repeats are compared with the newest entry only: the "A" after "B" is
    // accepted, giving three entries and the counts 1, 2, 3.
    const QString texts[] = {"", " \n\t", "A", "A", "A  \n", "B", "A", "\u3000"};
    for (const QString& text : texts)
        queue.add(text);
    environment.fakes.time->runUntilIdle();
    EXPECT_EQ(queue.items(), QStringList({"A", "B", "A"}));
    EXPECT_EQ(counts, QList<int>({1, 2, 3}));
    EXPECT_EQ(stored(), QJsonArray({"A", "B", "A"}));
}

TEST_F(HistoryManagerTest, OnAddedRunsLaterWithTheCallbackSetThenAndTheScreen)
{
    HistoryManager queue;
    QScreen* screen = QGuiApplication::primaryScreen();
    queue.add("first", screen);
    QList<std::pair<int, QScreen*>> reports;
    // Connected after add() on purpose: the signal goes to whoever is connected when it is
    // delivered, not when the text was added.
    const QMetaObject::Connection listener = QObject::connect(
        &queue, &HistoryManager::added, [&](int count, QScreen* where) { reports.append({count, where}); });
    EXPECT_TRUE(reports.isEmpty()) << "added() must not be announced inside add";
    environment.fakes.time->advance(0ms);
    // Must be an ASSERT, since the next line would read past the end of an empty list.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], std::make_pair(1, screen));

    QObject::disconnect(listener);
    queue.add("second");
    environment.fakes.time->runUntilIdle();
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(HistoryManagerTest, AReportStillScheduledWhenTheQueueIsGoneDoesNothing)
{
    bool called = false;
    {
        HistoryManager queue;
        QObject::connect(&queue, &HistoryManager::added, [&](int, QScreen*) { called = true; });
        // The queue is destroyed with its report still pending. Running the clock afterwards must
        // not touch the dead object.
        queue.add("text");
    }
    environment.fakes.time->runUntilIdle();
    EXPECT_FALSE(called);
}

TEST_F(HistoryManagerTest, AddTrimsToTheHistoryLimit)
{
    struct Row {
        std::optional<qint64> storedLimit;
        int additions;
        int expectedCount;
    };
    // With nothing stored the limit is 10. A stored 0 is raised to 1 and 5000 lowered to 999,
    // while -1 lets all 1200 entries stay.
    const Row rows[] = {
        {std::nullopt, 11, 10},
        {std::nullopt, 10, 10},
        {3, 5, 3},
        {1, 4, 1},
        {0, 4, 1},
        {-1, 1200, 1200},
        {5000, 1200, 999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.storedLimit.value_or(-100));
        UserDefaults::standard().remove("savedSnippets");
        if (row.storedLimit)
            UserDefaults::standard().set("historyLimit", *row.storedLimit);
        else
            UserDefaults::standard().remove("historyLimit");
        HistoryManager queue;
        for (int i = 1; i <= row.additions; ++i)
            queue.add(QString::number(i));
        ASSERT_EQ(queue.items().size(), row.expectedCount);
        EXPECT_EQ(queue.items().first(), QString::number(row.additions));
        // The oldest entries are cut. With 5 additions and a limit of 3 the queue is 5, 4, 3, so
        // the last one is 5 - 3 + 1 = 3.
        EXPECT_EQ(queue.items().last(), QString::number(row.additions - row.expectedCount + 1));
        EXPECT_EQ(stored().toArray().size(), row.expectedCount);
    }
}

TEST_F(HistoryManagerTest, LoadCutsToTheLimitWithoutStoringUntilTheNextChange)
{
    store({"1", "2", "3", "4", "5"});
    UserDefaults::standard().set("historyLimit", 3);
    auto queue = restart();
    EXPECT_EQ(queue->items(), QStringList({"1", "2", "3"}));
    // Loading shortens the list in memory but leaves the stored five alone, so merely starting
    // with a low limit loses no stored entries.
    EXPECT_EQ(stored(), QJsonArray({"1", "2", "3", "4", "5"}));

    // The list in memory already fits the limit, yet this call must still write it, which is what
    // finally shortens the stored array.
    queue->applyLimit();
    EXPECT_EQ(stored(), QJsonArray({"1", "2", "3"}));

    // A changed limit doesn't act on a living queue by itself here; applyLimit() reads it again
    // and cuts.
    UserDefaults::standard().set("historyLimit", 2);
    queue->applyLimit();
    EXPECT_EQ(queue->items(), QStringList({"1", "2"}));
    EXPECT_EQ(stored(), QJsonArray({"1", "2"}));
}

TEST_F(HistoryManagerTest, ApplyLimitStoresEvenWhenNothingIsCut)
{
    store({"only"});
    auto queue = restart();
    const QString path = UserDefaults::standard().filePath();
    // The stored array would look the same with or without a write, so the file is removed to make
    // the write visible when it reappears.
    QFile::remove(path);
    queue->applyLimit();
    ASSERT_TRUE(UserDefaults::standard().flush());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(stored(), QJsonArray({"only"}));
}

TEST_F(HistoryManagerTest, DeleteAndClear)
{
    HistoryManager queue;
    for (const char* text : {"c", "b", "a"})
        queue.add(text);
    // Covers a negative index, the first one past the end (3 for three entries) and one far
    // beyond; all are ignored without disturbing the queue.
    for (int index : {-1, 3, 100})
        queue.deleteAt(index);
    EXPECT_EQ(queue.items(), QStringList({"a", "b", "c"}));
    queue.deleteAt(1);
    EXPECT_EQ(queue.items(), QStringList({"a", "c"}));
    EXPECT_EQ(stored(), QJsonArray({"a", "c"}));
    queue.clear();
    EXPECT_TRUE(queue.items().isEmpty());
    // Clearing stores an empty array rather than removing the key; with the key gone, stored()
    // would give Undefined and this would fail.
    EXPECT_EQ(stored(), QJsonArray());

    // Delivers the three reports still pending from the additions. Left undelivered, they would
    // reach the listener connected next and be counted as if clear() had sent them.
    environment.fakes.time->runUntilIdle();
    int reports = 0;
    QObject::connect(&queue, &HistoryManager::added, [&](int, QScreen*) { ++reports; });
    queue.clear();
    environment.fakes.time->runUntilIdle();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(stored(), QJsonArray());
}

// A non-text entry costs only itself; the texts around it stay in the queue and in the next save.
TEST_F(HistoryManagerTest, AStoredNonTextEntryIsSkippedAndLogged)
{
    store({"keep 1", 42, "keep 2", QJsonObject{{"x", 1}}});
    auto queue = restart();
    EXPECT_EQ(queue->items(), QStringList({"keep 1", "keep 2"}));
    // The numbers are positions in the stored array, counted from zero with the skipped entries
    // included, not positions in the loaded queue.
    EXPECT_EQ(log.lines, QStringList({"[HistoryManager] Skipped stored queue entry 1: not a text",
                                      "[HistoryManager] Skipped stored queue entry 3: not a text"}));
    queue->add("new");
    EXPECT_EQ(stored(), QJsonArray({"new", "keep 1", "keep 2"}));
}

TEST_F(HistoryManagerTest, QueueReadsBackIdenticallyAfterRestart)
{
    // None of these ends in white space, so add() keeps them unchanged, and eight entries fit the
    // default limit of 10 with nothing cut.
    const QStringList texts = {"plain", "quote \" and backslash \\", "tab\tinside", "multi\nline\r\nbreaks",
                               "\U0001F1EF\U0001F1F5 flag", "e\u0301 combining", "\u4E2D\u6587", "  leading"};
    {
        HistoryManager queue;
        for (const QString& text : texts)
            queue.add(text);
    }
    UserDefaults::standard().set("historyLimit", -1);
    auto queue = restart();
    QStringList expected = texts;
    // Each addition goes to the front, so the queue reads back in the reverse of the order added.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(queue->items(), expected);
}

TEST_F(HistoryManagerTest, StoredFileBytesArePinned)
{
    HistoryManager queue;
    queue.add("b\u00E9");
    queue.add("a");
    ASSERT_TRUE(UserDefaults::standard().flush());
    QFile file(UserDefaults::standard().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the whole file also shows that the queue writes no other key. The accented letter
    // is stored as its two UTF-8 bytes, not as an escape, and the file ends in a line break.
    EXPECT_EQ(file.readAll(), QByteArray("{\n    \"savedSnippets\": [\n        \"a\",\n        \"b\xC3\xA9\"\n    ]\n}\n"));
}
