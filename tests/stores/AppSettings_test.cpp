/*
 * Checks how the settings object reads and writes the shared defaults store: a history limit, a
 * delete flag and a map of custom shortcuts kept as JSON. The limit and the flag go through to the
 * store on each call, while shortcuts are loaded when an AppSettings is built and held in its
 * customShortcuts. Tests therefore put raw values in the store first, build the object next, and
 * then compare both what it returns and what it left stored. A restart is played by
 * UserDefaults::resetAll() followed by a new AppSettings, so values have to come back from the
 * file.
 */
#include "stores/AppSettings.h"

#include "platform/storage/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

// Each test gets its own fixture object. Members are built in declaration order and destroyed in
// reverse, so the config directory is set up before the environment and log capture and outlasts
// both.
class AppSettingsTest : public testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but not
    // the calling test.
    void storeShortcuts(const char* json) { ASSERT_TRUE(defaults().setJsonData("customShortcuts", json)); }
    // The fallback text is not valid JSON, so a missing key can't be mistaken for a stored empty
    // object.
    QByteArray storedShortcuts() { return defaults().jsonData("customShortcuts").value_or("<none>"); }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
};

} // namespace

TEST_F(AppSettingsTest, NothingStoredGivesTheDefaults)
{
    AppSettings settings;
    for (ShortcutAction action : ShortcutActions::allCases())
        EXPECT_EQ(settings.shortcut(action), defaultShortcut(action)) << rawValue(action).toStdString();
    EXPECT_EQ(settings.historyLimit(), 10);
    EXPECT_EQ(settings.historyLimitValue(), 10);
    EXPECT_FALSE(settings.isHistoryLimitUnlimited());
    EXPECT_FALSE(settings.deletePastedQueueItems());
    EXPECT_TRUE(settings.customShortcuts.empty());
}

// The three getters must agree for each stored value: an unlimited setting gives no limit from
// historyLimit(), yet historyLimitValue() still gives the plain number 10.
TEST_F(AppSettingsTest, StoredHistoryLimitIsReadAtEveryCallAndHeldInRange)
{
    struct Row {
        QJsonValue stored;
        std::optional<int> limit;
        int value;
    };
    // Integers are clamped to 1..999, except that exactly -1 means unlimited; -5 is simply too
    // small and gives 1. The row with 2^40 guards the order of clamping and narrowing: its low 32
    // bits are 0, so cutting it to int first would give 1 instead of 999. A string, a fraction, a
    // bool and null count as not set and give the default 10, even when the string reads "25".
    const Row rows[] = {
        {0, 1, 1},
        {-5, 1, 1},
        {-1, std::nullopt, 10},
        {1, 1, 1},
        {999, 999, 999},
        {1000, 999, 999},
        {qint64(1) << 40, 999, 999},
        {25, 25, 25},
        {"25", 10, 10},
        {2.5, 10, 10},
        {true, 10, 10},
        {QJsonValue::Null, 10, 10},
    };
    // One object serves all rows, so a limit cached at construction would fail from the first row
    // on.
    AppSettings settings;
    for (const Row& row : rows) {
        // A QJsonDocument holds an array or object at its root, hence the array around the single
        // value.
        SCOPED_TRACE(QJsonDocument(QJsonArray{row.stored}).toJson(QJsonDocument::Compact).toStdString());
        defaults().set("historyLimit", row.stored);
        EXPECT_EQ(settings.historyLimit(), row.limit);
        EXPECT_EQ(settings.historyLimitValue(), row.value);
        EXPECT_EQ(settings.isHistoryLimitUnlimited(), !row.limit.has_value());
    }
}

TEST_F(AppSettingsTest, SetHistoryLimitStoresAnIntegerInRangeOrMinusOne)
{
    struct Row {
        int value;
        bool unlimited;
        qint64 stored;
    };
    // The unlimited flag wins over the number, so 50 with the flag is stored as -1. Without the
    // flag, -1 is an ordinary number below the range and becomes 1, so a caller can't switch to
    // unlimited by passing -1 alone.
    const Row rows[] = {{0, false, 1}, {5000, false, 999}, {50, true, -1}, {-1, false, 1}, {42, false, 42}};
    for (const Row& row : rows) {
        AppSettings::setHistoryLimit(row.value, row.unlimited);
        EXPECT_EQ(defaults().value("historyLimit"), QJsonValue(row.stored)) << row.value << " " << row.unlimited;
    }
}

TEST_F(AppSettingsTest, DeletePastedQueueItemsFlag)
{
    AppSettings::setDeletePastedQueueItems(true);
    EXPECT_EQ(defaults().value("deletePastedQueueItems"), QJsonValue(true));
    EXPECT_TRUE(AppSettings::deletePastedQueueItems());
    // A stored string is not converted to a bool: "yes" reads as false.
    defaults().set("deletePastedQueueItems", "yes");
    EXPECT_FALSE(AppSettings::deletePastedQueueItems());
}

TEST_F(AppSettingsTest, CustomShortcutsSaveWithPinnedBytesAndLoadAfterRestart)
{
    {
        AppSettings settings;
        settings.setShortcut(Shortcut(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier), ShortcutAction::cutToQueue);
        settings.setShortcut(Shortcut(Qt::Key_Right, Qt::MetaModifier), ShortcutAction::pasteAllInline);
        // The bytes are compact JSON with keys in sorted order. The modifier number is a sum of
        // bits: Control gives 1048576 and Alt 524288, together 1572864. Changing these numbers
        // would make shortcuts already on disk load as something else.
        EXPECT_EQ(storedShortcuts(), QByteArray(R"({"cutToQueue":{"keyCode":7,"modifierRaw":1572864},)"
                                                R"("pasteAllInline":{"keyCode":124,"modifierRaw":262144}})"));
    }
    // Drops the in-memory store, so the next AppSettings has to load what was written to the file.
    UserDefaults::resetAll();
    AppSettings restarted;
    EXPECT_EQ(restarted.shortcut(ShortcutAction::cutToQueue), Shortcut(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(restarted.shortcut(ShortcutAction::pasteAllInline), Shortcut(Qt::Key_Right, Qt::MetaModifier));
    EXPECT_EQ(restarted.shortcut(ShortcutAction::copyToQueue), defaultShortcut(ShortcutAction::copyToQueue));

    // Resetting erases the entry instead of storing the default's value, so the action follows
    // defaultShortcut() again and vanishes from the JSON.
    restarted.resetShortcut(ShortcutAction::cutToQueue);
    EXPECT_EQ(restarted.shortcut(ShortcutAction::cutToQueue), defaultShortcut(ShortcutAction::cutToQueue));
    EXPECT_EQ(storedShortcuts(), QByteArray(R"({"pasteAllInline":{"keyCode":124,"modifierRaw":262144}})"));
}

TEST_F(AppSettingsTest, LoadSkipsUnknownActionsAndOtherBits)
{
    // The value 1114112 is 1048576 + 65536. The extra 65536 has no counterpart in the loaded
    // shortcut, so the entry loads as plain Control+C. The unknown action is passed over without a
    // log line, unlike an entry that can't be read.
    storeShortcuts(R"({"cutToQueue":{"keyCode":7,"modifierRaw":1572864},"notAnAction":{"keyCode":1,"modifierRaw":0},)"
                   R"("copyToQueue":{"keyCode":8,"modifierRaw":1114112}})");
    AppSettings settings;
    EXPECT_EQ(settings.customShortcuts.size(), 2u);
    EXPECT_EQ(settings.shortcut(ShortcutAction::cutToQueue), Shortcut(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(settings.shortcut(ShortcutAction::copyToQueue), Shortcut(Qt::Key_C, Qt::ControlModifier));
    EXPECT_TRUE(log.lines.isEmpty());
}

// One unreadable entry costs only itself: the others load and survive the next save.
TEST_F(AppSettingsTest, AnUnreadableEntryIsSkippedAndLoggedKeepingTheOthers)
{
    // The first entry lacks modifierRaw, which makes it unreadable; it must not load with
    // modifiers taken as zero.
    storeShortcuts(R"({"cutToQueue":{"keyCode":7},"clearQueue":{"keyCode":51,"modifierRaw":524288}})");
    AppSettings settings;
    EXPECT_EQ(settings.customShortcuts.size(), 1u);
    EXPECT_EQ(settings.shortcut(ShortcutAction::cutToQueue), defaultShortcut(ShortcutAction::cutToQueue));
    EXPECT_EQ(settings.shortcut(ShortcutAction::clearQueue), Shortcut(Qt::Key_Backspace, Qt::AltModifier));
    EXPECT_EQ(log.lines, QStringList{"[AppSettings] Skipped unreadable custom shortcut for cutToQueue"});

    // Saving writes the map in memory, not a patch of the old JSON, so the skipped cutToQueue
    // entry disappears from the store here.
    settings.setShortcut(Shortcut(Qt::Key_V, Qt::ControlModifier), ShortcutAction::openPastePanel);
    EXPECT_EQ(storedShortcuts(), QByteArray(R"({"clearQueue":{"keyCode":51,"modifierRaw":524288},)"
                                            R"("openPastePanel":{"keyCode":9,"modifierRaw":1048576}})"));
}

// The recorder takes only keys with a stored form; one set by other means is used but not written.
TEST_F(AppSettingsTest, AShortcutWithoutAStoredFormIsLeftOutOfTheFileAndLogged)
{
    AppSettings settings;
    settings.setShortcut(Qt::CTRL | Qt::Key_V, ShortcutAction::openPastePanel);
    // Set second so that the earlier save has nothing to report and exactly one log line is
    // expected. F21 stays in the map and works for this run, but the JSON leaves it out.
    settings.setShortcut(Qt::CTRL | Qt::Key_F21, ShortcutAction::clearQueue);
    EXPECT_EQ(settings.shortcut(ShortcutAction::clearQueue), Qt::CTRL | Qt::Key_F21);
    EXPECT_EQ(storedShortcuts(), QByteArray(R"({"openPastePanel":{"keyCode":9,"modifierRaw":1048576}})"));
    EXPECT_EQ(log.lines, QStringList{"[AppSettings] Not stored: custom shortcut for clearQueue"});
}

TEST_F(AppSettingsTest, MigrationDropsTheOldReturnDefaultsOnce)
{
    // The first two entries are the combinations the migration removes; cutToQueue is a bystander
    // that must survive it.
    const char* old = R"({"pasteAllVertical":{"keyCode":36,"modifierRaw":1048576},)"
                      R"("pasteAllInline":{"keyCode":36,"modifierRaw":1179648},)"
                      R"("cutToQueue":{"keyCode":7,"modifierRaw":1572864}})";
    struct Row {
        std::optional<qint64> version;
        QByteArray storedAfter;
        size_t customCount;
    };
    // A missing version and versions below 2 lead to the removal, leaving one entry; from 2 on,
    // all three stay. The kept rows expect the JSON parsed and written again because QJsonObject
    // sorts its keys, and the literal above is not in sorted order.
    const Row rows[] = {
        {std::nullopt, R"({"cutToQueue":{"keyCode":7,"modifierRaw":1572864}})", 1},
        {0, R"({"cutToQueue":{"keyCode":7,"modifierRaw":1572864}})", 1},
        {1, R"({"cutToQueue":{"keyCode":7,"modifierRaw":1572864}})", 1},
        {2, QJsonDocument::fromJson(old).toJson(QJsonDocument::Compact), 3},
        {3, QJsonDocument::fromJson(old).toJson(QJsonDocument::Compact), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version.value_or(-100));
        storeShortcuts(old);
        // The store is shared between rows and the constructor raises the version to 2, so each
        // row must set up the version as well as the shortcuts. Otherwise the row for 0 would look
        // already migrated.
        if (row.version)
            defaults().set("shortcutDefaultsVersion", *row.version);
        else
            defaults().remove("shortcutDefaultsVersion");
        AppSettings settings;
        EXPECT_EQ(settings.customShortcuts.size(), row.customCount);
        EXPECT_EQ(storedShortcuts(), row.storedAfter);
        // The version is raised to 2 but never lowered: a stored 3 stays 3.
        EXPECT_EQ(defaults().integer("shortcutDefaultsVersion"), std::max<qint64>(row.version.value_or(0), 2));
        if (row.customCount == 1) {
            EXPECT_EQ(settings.shortcut(ShortcutAction::pasteAllVertical), Shortcut(Qt::Key_Down, Qt::ControlModifier));
            EXPECT_EQ(settings.shortcut(ShortcutAction::pasteAllInline), Shortcut(Qt::Key_Right, Qt::ControlModifier));
        }
    }
}

TEST_F(AppSettingsTest, MigrationKeepsReturnShortcutsWithOtherModifiers)
{
    // Both entries use key code 36 but miss the removed combinations. The second has the modifiers
    // removed for pasteAllVertical, here under pasteAllInline, so a match must compare action, key
    // and modifiers together.
    storeShortcuts(R"({"pasteAllVertical":{"keyCode":36,"modifierRaw":1572864},)"
                   R"("pasteAllInline":{"keyCode":36,"modifierRaw":1048576}})");
    // Taken before the constructor runs, because the migration happens there.
    const QByteArray before = storedShortcuts();
    AppSettings settings;
    EXPECT_EQ(settings.customShortcuts.size(), 2u);
    EXPECT_EQ(storedShortcuts(), before);
    EXPECT_EQ(defaults().integer("shortcutDefaultsVersion"), 2);
}

// A settings file as earlier versions wrote it loads into the same keys, and is written back unchanged
// byte for byte; an edit changes its own entry only.
TEST_F(AppSettingsTest, SettingsOfAnEarlierRunLoadAndAreWrittenBackByteForByte)
{
    QFile fixture(QStringLiteral(VENDRIGAL_TESTS_SOURCE_DIR "/stores/golden/shortcuts-of-an-earlier-run.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray earlier = fixture.readAll();
    const QString path = defaults().filePath();
    {
        // The inner scope closes the file, and so writes out its buffer, before the store is reset
        // and read again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    UserDefaults::resetAll();
    // Flushes first because changes may still be held in memory. It uses EXPECT_TRUE since the
    // ASSERT macros can't be used in a function that returns a value; an unreadable file gives a
    // text that fails the comparison.
    const auto fileContent = [&path] {
        EXPECT_TRUE(UserDefaults::flushAll());
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };

    AppSettings settings;
    using A = ShortcutAction;
    const std::pair<A, Shortcut> loaded[] = {
        {A::captureSmartSource, Shortcut(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier)},
        {A::clearQueue, Qt::META | Qt::Key_F1},
        {A::copyToQueue, Qt::CTRL | Qt::SHIFT | Qt::Key_2},
        {A::cutToQueue, Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_X},
        {A::openPastePanel, Qt::ALT | Qt::Key_QuoteLeft},
        {A::pasteAllInline, Qt::CTRL | Qt::Key_Home},
        {A::pasteAllVertical, Qt::SHIFT | Qt::Key_Enter},
        {A::snipSmartCapture, Qt::ALT | Qt::SHIFT | Qt::Key_Space},
        {A::snipToQueue, Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Comma},
    };
    // The count matters because shortcut() falls back to the default: a lost entry whose default
    // happened to match would otherwise go unnoticed.
    EXPECT_EQ(settings.customShortcuts.size(), std::size(loaded));
    for (const auto& [action, shortcut] : loaded)
        EXPECT_EQ(settings.shortcut(action), shortcut) << rawValue(action).toStdString();
    EXPECT_EQ(AppSettings::historyLimit(), 25);

    settings.save();
    EXPECT_EQ(fileContent(), earlier);

    settings.setShortcut(Qt::ALT | Qt::Key_F5, A::clearQueue);
    QByteArray edited = earlier;
    // The pattern includes the file's line break and indentation, so it depends on the exact
    // layout. Were it not found, replace() would change nothing, which the ASSERT_NE below
    // catches.
    edited.replace("\"keyCode\": 122,\n            \"modifierRaw\": 262144", "\"keyCode\": 96,\n            \"modifierRaw\": 524288");
    ASSERT_NE(edited, earlier);
    EXPECT_EQ(fileContent(), edited);
}
