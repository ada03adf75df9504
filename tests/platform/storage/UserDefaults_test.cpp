/*
 * Checks a settings store that keeps each suite in a JSON file: typed reads, writes made away from
 * the caller, and what becomes of files that are corrupt, unreadable or unwritable. Tests change
 * settings in a temporary folder, then call flush() or flushAll() to have them on disk, or
 * resetAll() to stand for a restart, after which the store is fetched again and reads its file.
 * Helper classes provoke failures by limiting file sizes, holding the writer or collecting failure
 * reports. They change process-wide state and end that change in their destructors, so their scope
 * matters.
 */
#include "platform/storage/UserDefaults.h"

#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <utility>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using platform::UserDefaults;
using testsupport::LogCapture;
using testsupport::ScopedConfigDir;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the caller and not as an error here.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Makes the parent folders first, so a test can plant a file before the store has created
// anything. WriteOnly truncates what stood there, and the bytes are flushed when the QFile closes
// at the end of the function.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// There is no flush before resetAll(), so resetAll() itself has to bring the pending changes to
// disk. The getters must not convert: asking for a value as another type than it was stored with
// gives std::nullopt.
TEST(UserDefaultsTest, TypedValuesSurviveARestart)
{
    ScopedConfigDir config;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set("int", 10);
    defaults.set("fraction", 10.5);
    defaults.set("text", "10");
    defaults.set("flag", true);
    defaults.set("list", QJsonArray{"a", "b"});
    // The text has no spaces and its keys are in alphabetical order, so it can be compared byte
    // for byte whether or not the store parses it and prints it again.
    defaults.setJsonData("json", R"([{"text":"x","trigger":"t"}])");

    UserDefaults::resetAll();
    UserDefaults& reread = UserDefaults::standard();
    EXPECT_EQ(reread.integer("int"), 10);
    EXPECT_EQ(reread.integer("fraction"), std::nullopt) << "a fraction is no integer";
    EXPECT_EQ(reread.integer("text"), std::nullopt) << "a string is no integer";
    EXPECT_EQ(reread.string("text"), QString("10"));
    EXPECT_EQ(reread.string("int"), std::nullopt);
    EXPECT_EQ(reread.boolean("flag"), true);
    EXPECT_EQ(reread.boolean("int"), std::nullopt);
    EXPECT_EQ(reread.stringList("list"), QStringList({"a", "b"}));
    EXPECT_EQ(reread.jsonData("json"), QByteArray(R"([{"text":"x","trigger":"t"}])"));
    EXPECT_EQ(reread.jsonData("text"), std::nullopt);
    EXPECT_FALSE(reread.contains("missing"));
}

// A suite's name is also its file name, so the same key in two suites does not collide. The
// removal is not flushed either: if resetAll() failed to write it, the reread would find the old
// value.
TEST(UserDefaultsTest, EachSuiteHasItsOwnFileAndRemoveWritesIt)
{
    ScopedConfigDir config;
    UserDefaults::standard().set("key", "standard");
    UserDefaults::suite("com.user.Vendrigal.dev").set("key", "dev");
    ASSERT_TRUE(UserDefaults::flushAll());
    EXPECT_TRUE(QFile::exists(config.path() + "/com.vendrigal.Vendrigal.json"));
    EXPECT_TRUE(QFile::exists(config.path() + "/com.user.Vendrigal.dev.json"));

    UserDefaults::standard().remove("key");
    UserDefaults::resetAll();
    EXPECT_FALSE(UserDefaults::standard().contains("key"));
    EXPECT_EQ(UserDefaults::suite("com.user.Vendrigal.dev").string("key"), QString("dev"));
}

TEST(UserDefaultsTest, ACorruptFileIsReportedAndKeptNotOverwritten)
{
    // Both contents are unusable in different ways: this one is JSON cut off inside a string, the
    // other is valid JSON but an array where an object is needed.
    const QByteArray corrupt = R"({"savedSnippets": ["one", "tw)";
    for (const QByteArray& content : {corrupt, QByteArray("[1, 2]")}) {
        ScopedConfigDir config;
        LogCapture log;
        // Asking for the path must not load the file, because the content is planted after this
        // call and the contains() below has to see it.
        const QString path = UserDefaults::standard().filePath();
        writeFile(path, content);

        EXPECT_FALSE(UserDefaults::standard().contains("savedSnippets"));
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.first().startsWith("[UserDefaults] could not read")) << log.lines.first().toStdString();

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
    // The first value is much longer than the second, so a file overwritten in place without
    // truncation would still show a tail of x after the short document.
    defaults.set("a", QString(10000, 'x'));
    ASSERT_TRUE(defaults.flush());
    defaults.set("a", "short");
    ASSERT_TRUE(defaults.flush());
    // Written through a temporary file and renamed: no stray temporary files, and the content is
    // exactly the new document, never a mix of old and new.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::Files), QStringList{"com.vendrigal.Vendrigal.json"});
    EXPECT_EQ(readFile(defaults.filePath()), QByteArray("{\n    \"a\": \"short\"\n}\n"));
}

TEST(UserDefaultsTest, AnUnwritableFolderIsReportedAndTheValueStaysReadable)
{
    ScopedConfigDir config;
    LogCapture log;
    writeFile(config.path() + "/blocker", "file, not a folder");
    qputenv("VENDRIGAL_CONFIG_DIR", (config.path() + "/blocker/inner").toLocal8Bit());
    // The variable changes first and the reset follows, so that the next standard() starts from
    // the new folder. That folder lies below a regular file and cannot be made.
    UserDefaults::resetAll();

    UserDefaults::standard().set("k", 1);
    EXPECT_FALSE(UserDefaults::standard().flush());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first(), "[UserDefaults] could not create the folder of " + UserDefaults::standard().filePath());
    // The result of set() tells how the last write went, not whether the value was taken: 2 is in
    // effect although the call returns false.
    EXPECT_FALSE(UserDefaults::standard().set("k", 2)) << "the last write failed";
    EXPECT_EQ(UserDefaults::standard().integer("k"), 2);
    EXPECT_FALSE(UserDefaults::standard().flush());

    // Once the folder can be made, the next change writes everything kept meanwhile.
    QFile::remove(config.path() + "/blocker");
    UserDefaults::standard().set("other", 3);
    EXPECT_TRUE(UserDefaults::standard().flush());
    // The successful flush ended the failed state, so set() returns true again. The value 4 then
    // reaches the file through resetAll().
    EXPECT_TRUE(UserDefaults::standard().set("k", 4));
    UserDefaults::resetAll();
    EXPECT_EQ(UserDefaults::standard().integer("k"), 4);
    EXPECT_EQ(UserDefaults::standard().integer("other"), 3);
}

TEST(UserDefaultsTest, AFailedWriteIsTriedAgainWithoutAnotherChange)
{
    ScopedConfigDir config;
    LogCapture log;
    writeFile(config.path() + "/blocker", "file, not a folder");
    qputenv("VENDRIGAL_CONFIG_DIR", (config.path() + "/blocker/inner").toLocal8Bit());
    UserDefaults::resetAll();
    UserDefaults::standard().set("k", 1);
    EXPECT_FALSE(UserDefaults::standard().flush());

    // The cause goes away (descriptors are free again, the disk has room): the change reaches the
    // file by itself.
    QFile::remove(config.path() + "/blocker");
    const QString path = UserDefaults::standard().filePath();
    // Nothing is changed or flushed from here on, so the file can appear only through the store's
    // own retry. The content is checked too, since a file that merely exists would not prove that
    // the change was kept.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(path) && QJsonDocument::fromJson(readFile(path)).object().value("k") == 1; }, 10s));
    EXPECT_TRUE(log.lines.contains("[UserDefaults] wrote " + path + " after an earlier attempt failed"));
}

TEST(UserDefaultsTest, OnlyTheUserMayReadTheFolderAndTheFiles)
{
    ScopedConfigDir config;
    const QString folder = config.path() + "/made-here";
    qputenv("VENDRIGAL_CONFIG_DIR", folder.toLocal8Bit());
    UserDefaults::resetAll();
    // Qt reports the owner's rights a second time as the User bits when the owner is the current
    // user, so both sets are expected. This makes mode 0600 for files; the folder also needs the
    // execute bits to be entered, which makes 0700.
    const auto ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser;

    ASSERT_TRUE(UserDefaults::standard().set("k", 1));
    ASSERT_TRUE(UserDefaults::standard().flush());
    EXPECT_EQ(QFileInfo(folder).permissions(), ownerReadWrite | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    EXPECT_EQ(QFileInfo(UserDefaults::standard().filePath()).permissions(), ownerReadWrite);

    // A file an earlier version left readable by everyone is closed at its next write.
    const QString older = UserDefaults::suite("com.user.Vendrigal.dev").filePath();
    writeFile(older, "{}");
    // The hex digits stand for owner, user, group and other, so 0x6644 is mode 0644 and the 0x7755
    // used below for the folder is 0755.
    QFile::setPermissions(older, QFileDevice::Permissions(0x6644));
    ASSERT_TRUE(UserDefaults::suite("com.user.Vendrigal.dev").set("k", 2));
    ASSERT_TRUE(UserDefaults::suite("com.user.Vendrigal.dev").flush());
    EXPECT_EQ(QFileInfo(older).permissions(), ownerReadWrite);

    // A folder an earlier version or the user made open to others is closed at the next write.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    ASSERT_TRUE(UserDefaults::standard().set("k", 3));
    ASSERT_TRUE(UserDefaults::standard().flush());
    EXPECT_EQ(QFileInfo(folder).permissions(), ownerReadWrite | QFileDevice::ExeOwner | QFileDevice::ExeUser);

    // So is the copy of a file set aside, whatever the file's mode was.
    const QString corrupt = UserDefaults::suite("com.user.Vendrigal.corrupt").filePath();
    writeFile(corrupt, "not json");
    QFile::setPermissions(corrupt, QFileDevice::Permissions(0x6644));
    // Reading is enough to set the file aside; no change has to be made first.
    EXPECT_FALSE(UserDefaults::suite("com.user.Vendrigal.corrupt").contains("k"));
    const QStringList kept = QDir(folder).entryList({"*.corrupt-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(folder + "/" + kept.first()).permissions(), ownerReadWrite);
}

TEST(UserDefaultsTest, ALinkToNothingInPlaceOfTheFileIsSetAside)
{
    ScopedConfigDir config;
    LogCapture log;
    const QString path = UserDefaults::standard().filePath();
    const QString target = config.path() + "/gone/settings.json";
    // The target does not exist, so an existence check that follows links would report no file
    // here. The store has to notice the link itself, move it away and write a regular file in its
    // place.
    ASSERT_TRUE(QFile::link(target, path));

    EXPECT_TRUE(UserDefaults::standard().set("k", 1));
    EXPECT_TRUE(UserDefaults::standard().flush());

    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object().value("k"), 1);
    // Without QDir::System the listing leaves out links whose target is missing, and the kept link
    // would not be found.
    const QStringList kept = QDir(config.path()).entryList({"*.corrupt-*"}, QDir::System | QDir::AllEntries);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(config.path() + "/" + kept.first()).symLinkTarget(), target);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first(), "[UserDefaults] could not read " + path + " (a link to " + target
                                     + ", which does not exist); kept it as " + config.path() + "/" + kept.first()
                                     + " and started empty");
}

// Unlike a corrupt file, which is moved aside, something that cannot be read at all stays where it
// is. Nothing is renamed or written, and the values live in memory only.
TEST(UserDefaultsTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // make puts the obstacle at the settings path; untouched tells afterwards whether it still
    // stands there as it was made.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        std::function<bool(const QString& path)> untouched;
    };
    // The second case links to /proc/self/mem, which can be opened, but a read from offset 0 fails
    // because nothing is mapped there. The failure thus comes from the read and not from the open.
    const Case cases[] = {
        {"a folder stands at its place",
         [](const QString& path) { QDir().mkpath(path + "/inside"); },
         [](const QString& path) { return QFileInfo(path).isDir() && QFileInfo::exists(path + "/inside"); }},
        {"reading it fails with an I/O error",
         [](const QString& path) { QFile::link(QStringLiteral("/proc/self/mem"), path); },
         [](const QString& path) { return QFileInfo(path).symLinkTarget() == QStringLiteral("/proc/self/mem"); }},
    };
    for (const Case& c : cases) {
        ScopedConfigDir config;
        LogCapture log;
        const QString path = UserDefaults::standard().filePath();
        c.make(path);

        EXPECT_FALSE(UserDefaults::standard().contains("historyLimit")) << c.name;
        EXPECT_FALSE(UserDefaults::standard().set("historyLimit", 5)) << c.name;
        EXPECT_FALSE(UserDefaults::standard().set("historyLimit", 6)) << c.name;
        EXPECT_EQ(UserDefaults::standard().integer("historyLimit"), 6) << c.name << ": kept for this run";
        EXPECT_TRUE(c.untouched(path)) << c.name;
        EXPECT_TRUE(QDir(config.path()).entryList({"*.corrupt-*"}, QDir::AllEntries).isEmpty()) << c.name;
        // Two lines cover all the calls above: one for the failed read and one for the refused
        // write, although set() was called twice.
        ASSERT_EQ(log.lines.size(), 2) << c.name << "\n" << log.lines.join('\n').toStdString();
        EXPECT_TRUE(log.lines.at(0).startsWith("[UserDefaults] could not open " + path)) << log.lines.at(0).toStdString();
        EXPECT_TRUE(log.lines.at(0).endsWith("; it will not be replaced")) << log.lines.at(0).toStdString();
        EXPECT_TRUE(log.lines.at(1).startsWith("[UserDefaults] did not write " + path)) << log.lines.at(1).toStdString();
    }
}

// Counts the failure handler's reports while it lives.
class FailureReports {
public:
    // The handler captures this, so it must be taken off before the object ends, which the
    // destructor does. The lock allows a report to arrive on another thread while the test reads
    // the list.
    FailureReports()
    {
        UserDefaults::setWriteFailureHandler([this](const QString& path) {
            std::lock_guard lock(mutex_);
            paths_.append(path);
        });
    }
    ~FailureReports() { UserDefaults::setWriteFailureHandler({}); }
    // Returns a copy made under the lock, so the caller can compare it while further reports come
    // in.
    QStringList paths() const
    {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    mutable std::mutex mutex_;
    QStringList paths_;
};

// Files this process writes may grow no larger than `bytes` while it lives: a write past it ends short,
// as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Without this the kernel ends the process at the first write past the limit.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise it again in lift().
        const rlimit limited{bytes, previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { lift(); }
    // May be called early by a test and again by the destructor; the second call does nothing. The
    // limit goes back before the signal handler does, so no write can meet the default action of
    // SIGXFSZ while the small limit is still in force.
    void lift()
    {
        if (lifted_)
            return;
        lifted_ = true;
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
    bool lifted_ = false;
};

TEST(UserDefaultsTest, AWriteThatEndsShortLeavesTheOldFileWholeAndIsToldOnce)
{
    ScopedConfigDir config;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set("queue", QString(30000, u'a'));
    ASSERT_TRUE(defaults.flush());
    const QByteArray before = readFile(defaults.filePath());
    FailureReports reports;
    LogCapture log;

    {
        // The limit holds for each file on its own: the old document with 30000 characters is
        // below it, the new one with 60000 is cut off at 40000 bytes.
        FileSizeLimit disk(40000);
        defaults.set("queue", QString(60000, u'b'));
        EXPECT_FALSE(defaults.flush());
        EXPECT_EQ(readFile(defaults.filePath()), before) << "the old file stays whole";
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // fail the test.
        EXPECT_EQ(QDir(config.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"com.vendrigal.Vendrigal.json"})
            << "no partial file is left beside it";
        EXPECT_FALSE(defaults.set("other", 1));
        // The added key is tiny, but the whole document is written each time, and it still holds
        // the 60000 characters.
        EXPECT_FALSE(defaults.flush());
        EXPECT_EQ(reports.paths(), QStringList{defaults.filePath()}) << "told once, not at every failed write";
        EXPECT_FALSE(log.lines.filter("[UserDefaults] could not write " + defaults.filePath()).isEmpty())
            << log.lines.join('\n').toStdString();
        EXPECT_EQ(defaults.string("queue"), QString(60000, u'b')) << "kept in memory";
    }

    // Room again: the retry writes what was kept, and a later failure is a new one, told again.
    const QString path = defaults.filePath();
    // The limit ended with the block above and no further set() is made, so both kept values must
    // reach the file through the retry.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QJsonDocument::fromJson(readFile(path)).object().value("other") == 1; }, 10s));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object().value("queue").toString(), QString(60000, u'b'));
    // The write that succeeded in between closed the first failure, so this one must be reported
    // anew. That is why the list ends with the same path twice.
    FileSizeLimit full(40000);
    defaults.set("queue", QString(70000, u'c'));
    EXPECT_FALSE(defaults.flush());
    full.lift();
    EXPECT_EQ(reports.paths(), QStringList({path, path}));
}

TEST(UserDefaultsTest, AFileThatCannotBeReplacedIsToldOnceAlsoWhenItFailedBeforeTheHandler)
{
    ScopedConfigDir config;
    const QString path = UserDefaults::standard().filePath();
    // A folder that is not empty stands where the file belongs, so each write is refused.
    QDir().mkpath(path + "/inside");
    EXPECT_FALSE(UserDefaults::standard().set("k", 1));
    EXPECT_FALSE(UserDefaults::standard().flush());

    // The handler is set after the failure, so registering it has to bring out a failure that
    // already happened. The report need not arrive within the call, hence the wait.
    FailureReports reports;
    EXPECT_TRUE(testsupport::waitUntil([&] { return !reports.paths().isEmpty(); }, 10s));
    EXPECT_FALSE(UserDefaults::standard().set("k", 2));
    UserDefaults::flushAll();
    // The second failed change and the flush must not add another report.
    EXPECT_EQ(reports.paths(), QStringList{path});
}

// What stands at the file's place is judged before it is read: a named pipe would hold the start for
// good, a file of gigabytes would take seconds and gigabytes to read.
TEST(UserDefaultsTest, AFileThatIsNoRegularFileOrTooLargeIsSetAside)
{
    // The reason is the text the log gives in brackets for refusing the file.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        QString reason;
    } cases[] = {
        {"a named pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "a named pipe"},
        {"a link to a device", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/null", path)); }, "a device"},
        {"a sparse file larger than any written",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Sets a size one byte above the limit without writing any data, so the file costs
             // next to no disk space where sparse files are supported.
             ASSERT_TRUE(file.resize(UserDefaults::maxFileBytes + 1));
         },
         QStringLiteral("%1 bytes, more than the %2 a settings file can hold")
             .arg(UserDefaults::maxFileBytes + 1)
             .arg(UserDefaults::maxFileBytes)},
    };
    for (const auto& c : cases) {
        ScopedConfigDir config;
        LogCapture log;
        const QString path = UserDefaults::standard().filePath();
        // An ASSERT that fails inside make leaves just the lambda, so the loop goes on with the
        // checks below.
        c.make(path);

        // Read on a thread of its own, so that a read that blocks fails the test instead of holding it.
        auto read = std::async(std::launch::async, [] { return UserDefaults::standard().contains("k"); });
        if (read.wait_for(10s) != std::future_status::ready) {
            // Opening the pipe for writing and closing it at once gives the blocked reader an end
            // of file. Without that, the wait below and the destructor of the future would hang
            // the whole run.
            ADD_FAILURE() << c.name << ": the read is blocked";
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            read.wait();
            continue;
        }
        EXPECT_FALSE(read.get()) << c.name;
        const QStringList kept = QDir(config.path()).entryList({"*.corrupt-*"}, QDir::System | QDir::AllEntries);
        ASSERT_EQ(kept.size(), 1) << c.name;
        ASSERT_FALSE(log.lines.isEmpty()) << c.name;
        EXPECT_EQ(log.lines.first(), "[UserDefaults] could not read " + path + " (" + c.reason + "); kept it as "
                                         + config.path() + "/" + kept.first() + " and started empty")
            << c.name;

        EXPECT_TRUE(UserDefaults::standard().set("k", 1)) << c.name;
        EXPECT_TRUE(UserDefaults::standard().flush()) << c.name;
        // A new regular file must stand at the path: a write that followed the link would have
        // gone to the device instead.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << c.name;
    }
}

TEST(UserDefaultsTest, ACorruptFileThatCannotBeMovedAsideIsNotReplacedEither)
{
    ScopedConfigDir config;
    LogCapture log;
    const QString path = UserDefaults::standard().filePath();
    writeFile(path, "not json");
    // Every name the file could be moved to within the next seconds is taken.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The name for a file set aside ends in a UTC time in whole seconds. Five names are taken in
    // case the clock moves on during the test: starting at 12:00:00, those for seconds 00 to 04.
    for (int second = 0; second < 5; ++second)
        QDir().mkpath(path + ".corrupt-" + now.addSecs(second).toString("yyyyMMddHHmmss") + "/taken");

    // With no free name the outcome is that of an unreadable file: the change is refused on disk
    // and the old bytes stay.
    EXPECT_FALSE(UserDefaults::standard().set("historyLimit", 5));
    EXPECT_EQ(readFile(path), QByteArray("not json"));
    EXPECT_TRUE(log.lines.first().endsWith("nor move it aside; it will not be replaced")) << log.lines.first().toStdString();
}

TEST(UserDefaultsTest, ASplitSuiteTakesItsKeysOverFromTheStandardSuite)
{
    ScopedConfigDir config;
    LogCapture log;
    UserDefaults::standard().set("large", QJsonArray{"page"});
    UserDefaults::standard().set("both", "older");
    UserDefaults::standard().set("stays", true);
    // The key now stands in both files with different values, as it would if a move had stopped
    // after the own file was written but before the standard one was.
    UserDefaults::suite("own").set("both", "newer");
    UserDefaults::resetAll();

    UserDefaults& own = UserDefaults::splitSuite("own", {"large", "both", "absent"});
    EXPECT_EQ(own.stringList("large"), QStringList{"page"});
    EXPECT_EQ(own.string("both"), QString("newer")) << "a value already moved is the newer one";
    EXPECT_FALSE(own.contains("absent"));
    // The log names the keys in alphabetical order, not in the order passed. It includes both,
    // whose older value is dropped from the standard suite, and leaves out absent, which neither
    // suite has.
    EXPECT_EQ(log.lines.last(), "[UserDefaults] moved both, large to " + own.filePath());

    // Both files say so after a restart, and a change of the standard suite leaves the own file alone.
    UserDefaults::resetAll();
    EXPECT_FALSE(UserDefaults::standard().contains("large"));
    EXPECT_FALSE(UserDefaults::standard().contains("both"));
    EXPECT_EQ(UserDefaults::standard().boolean("stays"), true);
    const QByteArray ownFile = readFile(UserDefaults::suite("own").filePath());
    UserDefaults::standard().set("stays", false);
    ASSERT_TRUE(UserDefaults::flushAll());
    EXPECT_EQ(readFile(UserDefaults::suite("own").filePath()), ownFile);

    log.lines.clear();
    // A repeated call must be harmless: it returns the very object suite() gives and has nothing
    // to log.
    EXPECT_EQ(&UserDefaults::splitSuite("own", {"large", "both"}), &UserDefaults::suite("own"));
    EXPECT_TRUE(log.lines.isEmpty()) << "nothing left to move";
}

TEST(UserDefaultsTest, KeysStayInTheStandardSuiteWhenTheOwnFileCannotBeWritten)
{
    ScopedConfigDir config;
    UserDefaults::standard().set("large", "value");
    QDir().mkpath(UserDefaults::suite("own").filePath()); // a folder where the own file belongs
    UserDefaults::resetAll();

    UserDefaults& own = UserDefaults::splitSuite("own", {"large"});
    EXPECT_EQ(own.string("large"), QString("value")) << "still usable in this run";
    // After this restart the value must still be in the standard file: a key may leave it only
    // once the own file has been written.
    UserDefaults::resetAll();
    EXPECT_EQ(UserDefaults::standard().string("large"), QString("value"));
}

// Holds the settings writer: the write of a suite whose folder cannot be made logs why from the writer's
// thread, and the log sink keeps the writer there until released (10 s at most).
class HeldWriter {
public:
    // The sink has to be in place before set(), because that change starts the write that is to be
    // held. The suite's file would lie in a folder named blocker, where a regular file stands.
    explicit HeldWriter(const QString& configPath)
    {
        writeFile(configPath + "/blocker", "a file where a folder would be");
        platform::Log::setSink([this](const QString& line) {
            // Holds the writer at the first failed write only; the retries of that write pass.
            if (!line.startsWith("[UserDefaults] could not create the folder") || held.exchange(true))
                return;
            // Lets waitUntilHeld() return, then keeps the calling thread here until release() or
            // the timeout.
            held_.set_value();
            release_.wait_for(std::chrono::seconds(10));
        });
        UserDefaults::suite("blocker/held").set("k", 1);
    }
    // The order matters. The writer is let go first, or flushAll() would have to wait for it; the
    // sink goes last but before the members it uses.
    ~HeldWriter()
    {
        release();
        UserDefaults::flushAll();
        platform::Log::setSink({});
    }
    // Gives false if no write has failed within 10 s. Tests assert it first, since their checks
    // mean nothing unless the writer is really stuck.
    bool waitUntilHeld() { return heldFuture_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
    // A promise can be fulfilled only once and throws at a second try. The flag lets a test
    // release early and the destructor call this again.
    void release()
    {
        if (!released_)
            releasePromise_.set_value();
        released_ = true;
    }

private:
    std::atomic<bool> held = false;
    std::promise<void> held_;
    // Must stay declared after held_, because members are initialised in order of declaration and
    // this one takes its future from it. The same holds for release_ and releasePromise_.
    std::future<void> heldFuture_ = held_.get_future();
    std::promise<void> releasePromise_;
    std::shared_future<void> release_ = releasePromise_.get_future().share();
    bool released_ = false;
};

TEST(UserDefaultsTest, ChangesNeverWaitForTheDiskAndTheFileEndsWithTheLatestValues)
{
    ScopedConfigDir config;
    HeldWriter writer(config.path());
    ASSERT_TRUE(writer.waitUntilHeld());

    // This is the suite whose write is being held, so the changes below pile up behind it. set()
    // is still true because that write has not yet ended as failed.
    UserDefaults& defaults = UserDefaults::suite("blocker/held");
    for (int i = 0; i <= 100; ++i)
        ASSERT_TRUE(defaults.set("count", i));
    defaults.set("gone", true);
    defaults.remove("gone");
    EXPECT_EQ(defaults.integer("count"), 100) << "in effect at once";
    EXPECT_FALSE(QFile::exists(defaults.filePath())) << "written by the writer, not by the caller";
    // Taken while the writer is stuck, so it can finish only after the release.
    QFuture<bool> written = defaults.written();
    EXPECT_FALSE(written.isFinished());

    // The next write can make the folder.
    QFile::remove(config.path() + "/blocker");
    writer.release();
    written.waitForFinished();
    EXPECT_TRUE(written.result());
    // The k comes from HeldWriter, so the change whose first write failed is not lost. Of the 101
    // counts only the last is there, and the removed key left no trace.
    EXPECT_EQ(readFile(defaults.filePath()), QByteArray("{\n    \"count\": 100,\n    \"k\": 1\n}\n"));
}

TEST(UserDefaultsTest, ASuiteSlowToWriteNeverHoldsUpAnother)
{
    ScopedConfigDir config;
    HeldWriter writer(config.path());
    ASSERT_TRUE(writer.waitUntilHeld());

    UserDefaults::standard().set("savedSnippets", QJsonArray{"copied"});
    QFuture<bool> written = UserDefaults::standard().written();

    // The wait of 3 s is well below the 10 s after which the held writer goes on by itself, so a
    // write that queued behind it could not pass.
    EXPECT_TRUE(testsupport::waitUntil([&] { return written.isFinished(); }, 3s));
    EXPECT_TRUE(written.isFinished() && written.result());
}

// Carries the folder from the parent test to its child process.
constexpr const char* exitWriterDirVariable = "VENDRIGAL_EXIT_WRITER_DIR";

// The child of the test below: changes its settings and ends at once, without waiting for the writes.
TEST(UserDefaultsExitWriter, DISABLED_ChangesAndEnds)
{
    const QByteArray dir = qgetenv(exitWriterDirVariable);
    // If this test is run without its parent the variable is missing, and it stops here before it
    // changes any settings.
    ASSERT_FALSE(dir.isEmpty());
    qputenv("VENDRIGAL_CONFIG_DIR", dir);
    UserDefaults::resetAll();
    // The value of 4 MiB makes it likely that a write is still pending when the process ends.
    UserDefaults::suite("large").set("page", QString(4 * 1024 * 1024, 'x'));
    UserDefaults::standard().set("count", 1);
    // No flush follows on purpose: the store has to finish its writes at exit, and 2 must win over
    // 1.
    UserDefaults::standard().set("count", 2);
}

TEST(UserDefaultsTest, ChangesMadeJustBeforeTheProgramEndsAreWritten)
{
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(exitWriterDirVariable, dir.path());
    child.setProcessEnvironment(environment);
    // The child is this same test program, told to run the disabled test alone. The prefix
    // DISABLED_ keeps that test out of ordinary runs, hence the extra flag.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=UserDefaultsExitWriter.DISABLED_ChangesAndEnds"});
    // A child that hangs while it writes at exit fails here after 60 s.
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    const QJsonObject standard = QJsonDocument::fromJson(readFile(dir.path() + "/com.vendrigal.Vendrigal.json")).object();
    EXPECT_EQ(standard.value("count"), QJsonValue(2));
    const QJsonObject large = QJsonDocument::fromJson(readFile(dir.path() + "/large.json")).object();
    // A file cut short would not parse and would give size 0, so the full length shows that the
    // document is complete.
    EXPECT_EQ(large.value("page").toString().size(), 4 * 1024 * 1024);
}

} // namespace
