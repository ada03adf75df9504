/*
 * Exercises the store of per-label format instructions against settings kept in a scoped
 * configuration directory, and checks three things side by side: what the store returns, the exact
 * JSON left under its key, and the log lines. Labels are matched by a normalised form, while
 * callers get answers under their own spelling. Loading happens when a store is constructed, so
 * tests seed the settings first and then build the store. Values that cannot be read are moved to
 * a second key rather than dropped.
 */
#include "smartfill/SmartFormatInstructionStore.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::LogCapture;

namespace {

// The keys are spelled out here instead of being taken from the store, so a renamed key, which
// would orphan saved instructions, makes these tests fail.
const QString key = QStringLiteral("vendrigal_smart_format_instructions");
const QString commonKey = QStringLiteral("vendrigal_smart_common_format_instruction");
const QString unreadableKey = QStringLiteral("vendrigal_smart_format_instructions_unreadable");

class SmartFormatInstructionStoreTest : public ::testing::Test {
protected:
    platform::UserDefaults& defaults() { return SmartFormatInstructionStore::defaults(); }
    // A missing key reads as empty bytes, which differs from the {} that an emptied store leaves
    // behind.
    QByteArray stored() { return defaults().jsonData(key).value_or(QByteArray()); }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
};

} // namespace

TEST(SmartFormatInstructionKey, NormalizedKey)
{
    // Lower-casing, trimming and collapsing of white space are checked together. The no-break
    // space and the line separator count as white space too, so U+00A0 followed by U+2028 becomes
    // one space. The ß stays ß, as this is lower-casing and no case folding.
    const struct {
        QString label;
        QString expected;
    } cases[] = {
        {"Due Date", "due date"},
        {"due   date", "due date"},
        {"  DUE DATE\n", "due date"},
        {"Due\tDate", "due date"},
        {QString::fromUtf8("Due\u00a0\u2028Date"), "due date"},
        {" \n ", ""},
        {QString::fromUtf8("Ünïcode Straße"), QString::fromUtf8("ünïcode straße")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartFormatInstructionStore::normalizedKey(c.label), c.expected) << c.label.toStdString();
}

TEST_F(SmartFormatInstructionStoreTest, LabelsThatNormaliseAlikeShareOneInstruction)
{
    SmartFormatInstructionStore store;
    LogCapture log;
    store.setInstruction("  YYYY-MM-DD \n", "Due Date");
    EXPECT_EQ(log.lines, QStringList{"SmartFormatInstructionStore saved instruction: label=Due Date"});
    EXPECT_EQ(stored(), QByteArray(R"({"due date":"YYYY-MM-DD"})"));

    // The answer is keyed by the spelling asked for, a repeated label gives one entry, and a label
    // without an instruction is absent instead of mapped to an empty text: four labels in, two
    // entries out.
    const QMap<QString, QString> found = store.instructions({"due  date", " DUE DATE ", "Other", "due  date"});
    EXPECT_EQ(found, (QMap<QString, QString>{{"due  date", "YYYY-MM-DD"}, {" DUE DATE ", "YYYY-MM-DD"}}));

    // Another spelling replaces it; white space only removes it.
    store.setInstruction("DD/MM", "due DATE");
    EXPECT_EQ(store.instructions({"Due Date"}).value("Due Date"), QStringLiteral("DD/MM"));
    store.setInstruction(" \n\t", "  Due Date ");
    EXPECT_EQ(log.lines.last(), "SmartFormatInstructionStore removed instruction: label=  Due Date ");
    EXPECT_TRUE(store.instructions({"Due Date"}).isEmpty());
    EXPECT_EQ(stored(), QByteArray("{}"));
}

TEST_F(SmartFormatInstructionStoreTest, CommonInstruction)
{
    SmartFormatInstructionStore store;
    EXPECT_EQ(store.commonInstructionValue(), QString());
    LogCapture log;
    store.setCommonInstruction("\n Use title case  ");
    EXPECT_EQ(store.commonInstructionValue(), QStringLiteral("Use title case"));
    EXPECT_EQ(defaults().string(commonKey), QStringLiteral("Use title case"));

    store.setCommonInstruction("   ");
    EXPECT_EQ(store.commonInstructionValue(), QString());
    // Removing the common text deletes its key, unlike the labelled instructions, whose emptied
    // object stays stored as {}.
    EXPECT_FALSE(defaults().contains(commonKey));
    EXPECT_EQ(log.lines, (QStringList{"SmartFormatInstructionStore saved common instruction",
                                      "SmartFormatInstructionStore removed common instruction"}));
}

TEST_F(SmartFormatInstructionStoreTest, SetInstructionsWritesOncePerPair)
{
    SmartFormatInstructionStore store;
    LogCapture log;
    store.setInstructions({{"A", "one"}, {"B", "two"}, {"C", " "}});
    EXPECT_EQ(log.lines, (QStringList{"SmartFormatInstructionStore saved instruction: label=A",
                                      "SmartFormatInstructionStore saved instruction: label=B",
                                      "SmartFormatInstructionStore removed instruction: label=C"}));
    EXPECT_EQ(stored(), QByteArray(R"({"a":"one","b":"two"})"));
}

TEST_F(SmartFormatInstructionStoreTest, AFreshStoreReadsBackWhatWasWritten)
{
    {
        SmartFormatInstructionStore store;
        store.setInstruction("ISO date", "Due Date");
        store.setInstruction(QString::fromUtf8("in €"), "Price");
        store.setCommonInstruction("short");
    }
    platform::UserDefaults::resetAll();
    // The capture starts before the store is built because the load line is written during
    // construction. Its count of 2 leaves out the common instruction.
    LogCapture log;
    SmartFormatInstructionStore reread;
    EXPECT_EQ(log.lines, QStringList{"SmartFormatInstructionStore loaded: count=2"});
    EXPECT_EQ(reread.commonInstructionValue(), QStringLiteral("short"));
    EXPECT_EQ(reread.instructions({"due date", "PRICE"}),
              (QMap<QString, QString>{{"due date", "ISO date"}, {"PRICE", QString::fromUtf8("in €")}}));
}

TEST_F(SmartFormatInstructionStoreTest, LoadKeepsReadableInstructionsAndSetsAsideTheOthers)
{
    ASSERT_TRUE(defaults().setJsonData(key, R"({"name":"first only","age":3,"tags":["x"]})"));
    {
        LogCapture log;
        SmartFormatInstructionStore store;
        EXPECT_EQ(log.lines, QStringList{"SmartFormatInstructionStore load failed: 2 instructions are not text: age, tags"});
        EXPECT_EQ(store.instructions({"Name"}).value("Name"), QStringLiteral("first only"));
    }
    // The values set aside keep their JSON types, and the main key is rewritten with the readable
    // rest, so the two keys together still hold what was stored.
    EXPECT_EQ(defaults().jsonData(unreadableKey), QByteArray(R"({"age":3,"tags":["x"]})"));
    EXPECT_EQ(stored(), QByteArray(R"({"name":"first only"})"));

    // A value that is no object at all: no instructions, and the value kept aside.
    ASSERT_TRUE(defaults().set(key, QStringLiteral("garbage")));
    LogCapture log;
    SmartFormatInstructionStore store;
    EXPECT_EQ(log.lines, QStringList{"SmartFormatInstructionStore load failed: the stored value is not a JSON object"});
    EXPECT_TRUE(store.instructions({"name"}).isEmpty());
    EXPECT_EQ(defaults().value(unreadableKey)->toObject().value("storedValue").toString(), QStringLiteral("garbage"));
    EXPECT_EQ(stored(), QByteArray("{}"));
}

TEST_F(SmartFormatInstructionStoreTest, InstructionsOfAnEarlierVersionMoveOutOfTheStandardSettingsFile)
{
    platform::UserDefaults& standard = platform::UserDefaults::standard();
    ASSERT_TRUE(standard.set(key, QJsonObject{{"due date", "YYYY-MM-DD"}}));
    ASSERT_TRUE(standard.set(commonKey, "Short answers"));
    ASSERT_TRUE(standard.set(unreadableKey, QJsonObject{{"price", 5}}));
    platform::UserDefaults::resetAll();

    SmartFormatInstructionStore store;
    EXPECT_EQ(store.instructions({"Due Date"}).value("Due Date"), "YYYY-MM-DD");
    EXPECT_EQ(store.commonInstructionValue(), "Short answers");
    platform::UserDefaults::resetAll();
    for (const QString& moved : {key, commonKey, unreadableKey}) {
        // The keys must be gone from the old place as well as present in the suite: a mere copy
        // would fail here. The settings are asked for anew because the resets above came after the
        // first reference was taken.
        EXPECT_FALSE(platform::UserDefaults::standard().contains(moved)) << moved.toStdString();
        EXPECT_TRUE(platform::UserDefaults::suite(SmartFormatInstructionStore::suiteName).contains(moved))
            << moved.toStdString();
    }
}

TEST_F(SmartFormatInstructionStoreTest, NothingStoredLoadsQuietly)
{
    LogCapture log;
    SmartFormatInstructionStore store;
    EXPECT_TRUE(log.lines.isEmpty());
    // Building a store over nothing writes nothing, so the key stays absent and is not created as
    // {}.
    EXPECT_FALSE(defaults().contains(key));
}
