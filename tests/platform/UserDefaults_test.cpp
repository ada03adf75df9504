/*
 * Settings are written through one instance, the instances are dropped with `resetAll`, and the
 * values are read again from the JSON file; other tests make that file unreadable or its folder
 * impossible to create. Each test works in a config folder of its own. After `resetAll` an
 * instance has to be fetched again through `standard` or `suite`.
 */
#include "platform/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using platform::UserDefaults;
using testsupport::LogCapture;
using testsupport::ScopedConfigDir;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing creates the file but not its folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

TEST(UserDefaultsTest, TypedValuesSurviveARestart)
{
    ScopedConfigDir config;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set("int", 10);
    defaults.set("fraction", 10.5);
    defaults.set("text", "10");
    defaults.set("flag", true);
    defaults.set("list", QJsonArray{"a", "b"});
    defaults.setJsonData("json", R"([{"text":"x","trigger":"t"}])");

    // Without this the values would be answered from memory and the file would go untested.
    UserDefaults::resetAll();
    UserDefaults& reread = UserDefaults::standard();
    EXPECT_EQ(reread.integer("int"), 10);
    EXPECT_EQ(reread.integer("fraction"), std::nullopt) << "a fraction is no integer";
    EXPECT_EQ(reread.integer("text"), std::nullopt) << "a string is no integer";
    EXPECT_EQ(reread.string("text"), QString("10"));
    // Nothing is converted in this direction either: the number 10 is neither a text nor a flag.
    EXPECT_EQ(reread.string("int"), std::nullopt);
    EXPECT_EQ(reread.boolean("flag"), true);
    EXPECT_EQ(reread.boolean("int"), std::nullopt);
    EXPECT_EQ(reread.stringList("list"), QStringList({"a", "b"}));
    EXPECT_EQ(reread.jsonData("json"), QByteArray(R"([{"text":"x","trigger":"t"}])"));
    // The text 10 is itself valid JSON, yet a value stored as a plain string is not handed out as
    // JSON data.
    EXPECT_EQ(reread.jsonData("text"), std::nullopt);
    EXPECT_FALSE(reread.contains("missing"));
}

TEST(UserDefaultsTest, EachSuiteHasItsOwnFileAndRemoveWritesIt)
{
    ScopedConfigDir config;
    UserDefaults::standard().set("key", "standard");
    UserDefaults::suite("com.user.Vendrigal.dev").set("key", "dev");
    EXPECT_TRUE(QFile::exists(config.path() + "/com.vendrigal.Vendrigal.json"));
    EXPECT_TRUE(QFile::exists(config.path() + "/com.user.Vendrigal.dev.json"));

    UserDefaults::standard().remove("key");
    // Shows that the removal reached the file, while the same key in the other suite keeps its
    // value.
    UserDefaults::resetAll();
    EXPECT_FALSE(UserDefaults::standard().contains("key"));
    EXPECT_EQ(UserDefaults::suite("com.user.Vendrigal.dev").string("key"), QString("dev"));
}

TEST(UserDefaultsTest, ACorruptFileIsReportedAndKeptNotOverwritten)
{
    // One content breaks off inside a string; the other is valid JSON, but an array where an
    // object is needed. Both count as unreadable.
    const QByteArray corrupt = R"({"savedSnippets": ["one", "tw)";
    for (const QByteArray& content : {corrupt, QByteArray("[1, 2]")}) {
        ScopedConfigDir config;
        LogCapture log;
        // The file is written only after this call, so its content is read, and the failure
        // reported, at the first lookup.
        const QString path = UserDefaults::standard().filePath();
        writeFile(path, content);

        EXPECT_FALSE(UserDefaults::standard().contains("savedSnippets"));
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.first().startsWith("[UserDefaults] could not read")) << log.lines.first().toStdString();

        // A first write is where the old bytes could be lost; they have to be in a file of another
        // name by the time it returns.
        UserDefaults::standard().set("historyLimit", 5);
        const QStringList kept = QDir(config.path()).entryList({"*.corrupt-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readFile(config.path() + "/" + kept.first()), content) << "the user's bytes are kept";
        EXPECT_EQ(UserDefaults::standard().integer("historyLimit"), 5);
    }
}

TEST(UserDefaultsTest, AWriteReplacesTheFileWhole)
{
    ScopedConfigDir config;
    UserDefaults& defaults = UserDefaults::standard();
    // The long value comes first, so that writing over the file in place would leave a tail of it
    // behind the short one.
    defaults.set("a", QString(10000, 'x'));
    defaults.set("a", "short");
    // Written through a temporary file and renamed: no stray temporary files, and the content is
    // exactly the new document, never a mix of old and new.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::Files), QStringList{"com.vendrigal.Vendrigal.json"});
    EXPECT_EQ(readFile(defaults.filePath()), QByteArray("{\n    \"a\": \"short\"\n}\n"));
}

TEST(UserDefaultsTest, AnUnwritableFolderIsReportedAndTheValueStaysReadable)
{
    ScopedConfigDir config;
    LogCapture log;
    // With a plain file where a parent folder is needed, creating `inner` fails whatever
    // permissions the user has.
    writeFile(config.path() + "/blocker", "file, not a folder");
    qputenv("VENDRIGAL_CONFIG_DIR", (config.path() + "/blocker/inner").toLocal8Bit());
    UserDefaults::resetAll();

    // The return value tells of the failed write, but the value is kept in memory and still
    // answers in this run.
    EXPECT_FALSE(UserDefaults::standard().set("k", 1));
    EXPECT_EQ(UserDefaults::standard().integer("k"), 1);
    EXPECT_FALSE(log.lines.isEmpty());
}

} // namespace
