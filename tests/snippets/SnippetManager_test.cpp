/*
 * Pins how snippets are decoded from JSON, kept in user defaults, edited and searched. The manager
 * tests share a fixture with its own config directory, fake environment and log capture. Edits go
 * through addOrUpdate or deleteAt, which write the whole list back under one key, and restart then
 * builds a second manager that must read the same list from storage. Where a test needs a starting
 * state, it fills the public list in memory, which saves nothing by itself. The search tests work
 * on that list and check the order of the results.
 */
#include "snippets/SnippetManager.h"

#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

QStringList triggers(const QList<Snippet>& snippets)
{
    QStringList list;
    for (const Snippet& snippet : snippets)
        list << snippet.trigger;
    return list;
}

class SnippetManagerTest : public testing::Test {
protected:
    QByteArray stored() { return UserDefaults::standard().jsonData("savedPermanentSnippets").value_or("<none>"); }
    void store(const char* json) { ASSERT_TRUE(UserDefaults::standard().setJsonData("savedPermanentSnippets", json)); }
    std::unique_ptr<SnippetManager> restart()
    {
        // Resetting the shared defaults first makes the new manager depend on what was saved; the
        // saved values themselves outlive the reset.
        UserDefaults::resetAll();
        return std::make_unique<SnippetManager>();
    }
    SnippetManager withTriggers(const QStringList& list)
    {
        // Clears what an earlier table row saved, so the manager built next starts empty.
        UserDefaults::standard().remove("savedPermanentSnippets");
        SnippetManager manager;
        // Appending directly bypasses addOrUpdate, so the key stays absent until the manager
        // saves.
        for (const QString& trigger : list)
            manager.snippets.append({trigger, "text of " + trigger});
        return manager;
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
};

} // namespace

TEST(SnippetJson, DecodingNeedsBothKeysAsStrings)
{
    struct Row {
        const char* json;
        std::optional<Snippet> expected;
    };
    // Extra keys are ignored and empty strings accepted; a missing key, a number, a null or a
    // value that is no object gives no snippet.
    const Row rows[] = {
        {R"({"trigger":"sig","text":"Best"})", Snippet{"sig", "Best"}},
        {R"({"text":"Best","trigger":"sig","extra":[1]})", Snippet{"sig", "Best"}},
        {R"({"trigger":"","text":""})", Snippet{"", ""}},
        {R"({"trigger":"sig"})", std::nullopt},
        {R"({"text":"Best"})", std::nullopt},
        {R"({"trigger":1,"text":"Best"})", std::nullopt},
        {R"({"trigger":"sig","text":null})", std::nullopt},
        {R"(["sig","Best"])", std::nullopt},
    };
    for (const Row& row : rows) {
        // The brackets make each row element 0 of an array, so the row that is itself an array
        // reaches fromJson as a plain value like the others.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + row.json + "]");
        EXPECT_EQ(Snippet::fromJson(document.array().at(0)), row.expected) << row.json;
    }
}

TEST_F(SnippetManagerTest, SavedFormIsPinnedAndReadsBackIdentically)
{
    const QList<Snippet> snippets = {
        {"sig", "Best regards,\nAnna"},
        {"q\"uote", "back\\slash\ttab"},
        {"\U0001F44B", "e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"", ""},
    };
    {
        SnippetManager manager;
        for (const Snippet& snippet : snippets)
            manager.addOrUpdate(snippet);
    }
    // QJsonObject sorts its keys, so text comes before trigger. Quotes, backslashes, newlines and
    // tabs are escaped, while other characters stay raw UTF-8: e followed by U+0301 is written as
    // e, CC, 81 and is not composed into one character.
    EXPECT_EQ(stored(), QByteArray(R"([{"text":"Best regards,\nAnna","trigger":"sig"},)"
                                   R"({"text":"back\\slash\ttab","trigger":"q\"uote"},)"
                                   "{\"text\":\"e\xCC\x81 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\","
                                   "\"trigger\":\"\xF0\x9F\x91\x8B\"},"
                                   R"({"text":"","trigger":""}])"));
    EXPECT_EQ(Snippet::encodeList(snippets), stored());
    EXPECT_EQ(restart()->snippets, snippets);
}

TEST_F(SnippetManagerTest, AddOrUpdateReplacesAtAValidIndexElseAppends)
{
    struct Row {
        std::optional<int> index;
        QStringList expected;
    };
    // With two snippets stored, 0 and 1 replace in place. No index, -1, 7 and also 2, which equals
    // the size, append instead.
    const Row rows[] = {
        {std::nullopt, {"a", "b", "new"}},
        {0, {"new", "b"}},
        {1, {"a", "new"}},
        {2, {"a", "b", "new"}},
        {-1, {"a", "b", "new"}},
        {7, {"a", "b", "new"}},
    };
    for (const Row& row : rows) {
        SnippetManager manager = withTriggers({"a", "b"});
        manager.addOrUpdate({"new", "x"}, row.index);
        // The number -100 stands for no index in the failure message, because -1 is a row of its
        // own.
        EXPECT_EQ(triggers(manager.snippets), row.expected) << row.index.value_or(-100);
        // The helper saved nothing, so finding a and b here too shows that one addOrUpdate writes
        // the full list.
        EXPECT_EQ(triggers(restart()->snippets), row.expected);
    }
}

TEST_F(SnippetManagerTest, DeleteIgnoresPositionsOutsideTheList)
{
    SnippetManager manager = withTriggers({"a", "b", "c"});
    manager.save();
    // Position 3 equals the size and is the first one past the end.
    for (int index : {-1, 3})
        manager.deleteAt(index);
    EXPECT_EQ(triggers(manager.snippets), QStringList({"a", "b", "c"}));
    manager.deleteAt(1);
    EXPECT_EQ(triggers(manager.snippets), QStringList({"a", "c"}));
    EXPECT_EQ(triggers(restart()->snippets), QStringList({"a", "c"}));
}

TEST_F(SnippetManagerTest, Search)
{
    SnippetManager manager;
    manager.snippets = {
        {"addr", "Main Street 1"},
        {"sig", "Best regards"},
        {"hello", "Hi there, my ADDRESS follows"},
        {"Address2", "PO Box"},
        {"caf\u00E9", "with accent"},
        {"x", "cafe\u0301 written apart"},
        // The Kelvin sign lower-cases to an ASCII k.
        {"\u212Aelvin", "temperature"},
    };
    struct Row {
        QString query;
        QStringList expected;
    };
    // An empty query returns the whole list in stored order. For ADDR, the triggers addr and
    // Address2 come first, then hello, which matches through ADDRESS in its text although it is
    // stored before Address2.
    const Row rows[] = {
        {"", {"addr", "sig", "hello", "Address2", "caf\u00E9", "x", "\u212Aelvin"}},
        {"kel", {"\u212Aelvin"}},
        // Trigger matches first, the text match after them.
        {"ADDR", {"addr", "Address2", "hello"}},
        {"regards", {"sig"}},
        // The query is not trimmed: "PO Box" does not contain "box ".
        {"box ", {}},
        {"box", {"Address2"}},
        {"nothing", {}},
        // Composed and decomposed accents find each other.
        {"cafe\u0301", {"caf\u00E9", "x"}},
        {"CAF\u00C9", {"caf\u00E9", "x"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(triggers(manager.search(row.query)), row.expected) << row.query.toStdString();
}

TEST_F(SnippetManagerTest, SearchByTriggerOrder)
{
    struct Row {
        QStringList stored;
        QString query;
        QStringList expected;
    };
    // Exact matches rank first, then triggers that start with the query, then those that contain
    // it: for sig that gives sig and Sig, signature, design. Case is ignored and the query is
    // trimmed. A blank query finds nothing here, whereas search returns everything for an empty
    // one.
    const Row rows[] = {
        {{"sig", "signature", "design", "Sig"}, "SIG", {"sig", "Sig", "signature", "design"}},
        {{"sig", "signature", "design", "Sig"}, "  sig\n", {"sig", "Sig", "signature", "design"}},
        {{"sig"}, " \t\n", {}},
        {{"sig"}, "", {}},
        // Texts are not searched.
        {{"abc"}, "text", {}},
        // Within a rank: by trigger, then by position.
        {{"xb", "xa", "xa", "ab"}, "x", {"xa", "xa", "xb"}},
        {{"zab", "yab", "ab", "abz", "aby"}, "ab", {"ab", "aby", "abz", "yab", "zab"}},
        // Scalar order: a character beyond U+FFFF sorts after U+FFxx, unlike UTF-16 order.
        {{"k\U0001F600", "k\uFF21"}, "k", {"k\uFF41", "k\U0001F600"}},
    };
    for (const Row& row : rows) {
        // The helper gives abc the text "text of abc", so the query "text" would find it if texts
        // were searched.
        SnippetManager manager = withTriggers(row.stored);
        QStringList found = triggers(manager.searchByTrigger(row.query));
        // Both sides are lower-cased, so this table checks the order but not which of two case
        // variants came first; the next test tells those apart by their texts.
        for (QString& trigger : found)
            trigger = trigger.toLower();
        QStringList expected = row.expected;
        for (QString& trigger : expected)
            trigger = trigger.toLower();
        EXPECT_EQ(found, expected) << row.query.toStdString();
    }
}

TEST_F(SnippetManagerTest, SearchByTriggerKeepsEqualTriggersInStoredOrder)
{
    SnippetManager manager;
    manager.snippets = {{"sig", "one"}, {"SIG", "two"}, {"Sig", "three"}};
    QStringList texts;
    for (const Snippet& snippet : manager.searchByTrigger("sig"))
        texts << snippet.text;
    EXPECT_EQ(texts, QStringList({"one", "two", "three"}));
}

// One unreadable snippet costs only itself; the others load and survive the next save.
TEST_F(SnippetManagerTest, UnreadableStoredSnippetsAreSkippedAndLogged)
{
    // Entry 1 lacks its text and entry 3 is no object. The log counts positions from zero in the
    // stored array, not in the list that was loaded.
    store(R"([{"trigger":"a","text":"A"},{"trigger":"b"},{"trigger":"c","text":"C"},7])");
    auto manager = restart();
    EXPECT_EQ(triggers(manager->snippets), QStringList({"a", "c"}));
    EXPECT_EQ(log.lines,
              QStringList({"[SnippetManager] Skipped stored snippet 1: it needs a text trigger and a text",
                           "[SnippetManager] Skipped stored snippet 3: it needs a text trigger and a text"}));
    // Saving writes the loaded list, so the two skipped entries are gone from storage afterwards.
    manager->addOrUpdate({"d", "D"});
    EXPECT_EQ(stored(), QByteArray(R"([{"text":"A","trigger":"a"},{"text":"C","trigger":"c"},{"text":"D","trigger":"d"}])"));
}

TEST_F(SnippetManagerTest, StoredValueThatIsNoListStartsEmpty)
{
    // This stores a plain string under the key, not JSON bytes, to reach the case where a value
    // exists but is no list.
    UserDefaults::standard().set("savedPermanentSnippets", "not a list");
    auto manager = restart();
    EXPECT_TRUE(manager->snippets.isEmpty());
    EXPECT_EQ(log.lines, QStringList{"[SnippetManager] Stored snippets are not a list; starting with no snippets"});
}
