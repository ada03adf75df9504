// The real program on a settings folder that cannot take what it writes, and on a settings file that is
// no file: a full file system and a read-only one (small tmpfs mounts, which need root), and a named
// pipe in the settings file's place.
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/HudText.h"
#include "support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString settingsName = QStringLiteral("com.vendrigal.Vendrigal.json");
// The HUD's "Could not save to disk" as it reads off the screen (its first letter reads either way).
const QString notSaved = QStringLiteral("ould not save to disk");

// A tmpfs of the given size on a folder of its own while it lives.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& size)
    {
        if (::geteuid() == 0)
            mounted_ = e2e::run("mount", {"-t", "tmpfs", "-o", "size=" + size + ",mode=0700", "tmpfs", folder_.path()}) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            e2e::run("umount", {"-l", folder_.path()});
    }
    bool mounted() const { return mounted_; }
    QString path() const { return folder_.path(); }
    bool remount(const QString& options) { return e2e::run("mount", {"-o", "remount," + options, folder_.path()}) == 0; }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

// A settings file of about 51 KB, as the program writes it: fifty snippets, one queue entry.
QByteArray settingsOfFiftyKilobytes()
{
    QJsonArray snippets;
    for (int i = 0; i < 50; ++i)
        snippets.append(QJsonObject{{"trigger", QStringLiteral("s%1").arg(i)}, {"text", QString(980, QChar(u'a' + i % 26))}});
    const QJsonObject settings{{"savedSnippets", QJsonArray{"older entry"}},
                               {"savedPermanentSnippets", snippets},
                               {"shortcutDefaultsVersion", 2}};
    return QJsonDocument(settings).toJson(QJsonDocument::Indented);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SettingsDiskE2ETest : public e2e::ProgramTest {
protected:
    void startProgram(const QString& configDir)
    {
        app = std::make_unique<e2e::VendrigalProcess>(configDir);
        app->start();
        ASSERT_TRUE(app->waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded"))
            << app->lines().join('\n').toStdString();
        ASSERT_TRUE(app->waitForLine("[ShortcutManager] X11 hot key handler installed successfully"));
    }

    // A tmpfs of the size with a settings file of about 51 KB in it (`path`, holding `before`); the test
    // is skipped where no file system can be mounted.
    void mountWithSettings(const QString& size)
    {
        mounted = std::make_unique<SmallFileSystem>(size);
        if (!mounted->mounted())
            GTEST_SKIP() << "needs root to mount a small file system (tmpfs)";
        path = mounted->path() + "/" + settingsName;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }

    // Alt+C on the text, selected in the fixture editor in front.
    void copy(const QString& text)
    {
        editor = std::make_unique<e2e::FixtureEditor>();
        ASSERT_TRUE(editor->activate());
        e2e::xdotool({"type", "--delay", "5", text});
        ASSERT_TRUE(editor->waitForLine("text=" + QString::fromUtf8(text.toUtf8().toPercentEncoding(" "))));
        e2e::xdotool({"key", "ctrl+a"});
        e2e::waitUntil([] { return false; }, 150ms);
        e2e::xdotool({"key", "alt+c"});
        ASSERT_TRUE(app->waitForLine("[ActionHandler] Handled shortcut action: Copy to Queue"));
    }

    void expectHudSays(const QString& text)
    {
        QString seen;
        EXPECT_TRUE(e2e::hudShows(text, 8s, seen))
            << "the HUD read \"" << seen.toStdString() << "\"\n" << app->lines().join('\n').toStdString();
    }

    static QStringList queueIn(const QByteArray& settings)
    {
        QStringList items;
        for (const QJsonValue& item : QJsonDocument::fromJson(settings).object().value("savedSnippets").toArray())
            items.append(item.toString());
        return items;
    }

    std::unique_ptr<e2e::FixtureEditor> editor;
    std::unique_ptr<SmallFileSystem> mounted;
    QString path;
    const QByteArray before = settingsOfFiftyKilobytes();
};

} // namespace

// The new file does not fit beside the old one: the old one stays whole, the user is told, and the
// entry reaches the file once there is room.
TEST_F(SettingsDiskE2ETest, AFullDiskKeepsTheOldFileWholeTellsTheUserAndWritesOnceThereIsRoom)
{
    mountWithSettings(QStringLiteral("96k"));
    if (IsSkipped() || HasFatalFailure())
        return;
    SmallFileSystem& disk = *mounted;
    startProgram(disk.path());

    copy(QStringLiteral("copied onto a full disk"));

    expectHudSays(notSaved);
    EXPECT_EQ(readFile(path), before) << "the old file stays whole";
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{settingsName, "vendrigal.lock"}));
    ASSERT_TRUE(app->waitForLineStartingWith("[UserDefaults] could not write " + path));

    // Room again: the kept entry is written by a retry, without another change.
    ASSERT_TRUE(disk.remount(QStringLiteral("size=1m")));
    EXPECT_TRUE(e2e::waitUntil([&] { return queueIn(readFile(path)).contains("copied onto a full disk"); }, 70s))
        << app->lines().join('\n').toStdString();
    EXPECT_TRUE(app->waitForLine("[UserDefaults] wrote " + path + " after an earlier attempt failed"));
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_EQ(queueIn(readFile(path)), (QStringList{"copied onto a full disk", "older entry"}));
}

TEST_F(SettingsDiskE2ETest, AReadOnlyFolderTellsTheUserThatACopyIsNotSaved)
{
    mountWithSettings(QStringLiteral("1m"));
    if (IsSkipped() || HasFatalFailure())
        return;
    SmallFileSystem& disk = *mounted;
    ASSERT_TRUE(disk.remount(QStringLiteral("ro")));
    startProgram(disk.path());
    EXPECT_FALSE(app->linesStartingWith("[AppDelegate] could not take the instance lock").isEmpty());

    copy(QStringLiteral("copied into a read-only folder"));

    expectHudSays(notSaved);
    ASSERT_TRUE(app->waitForLineStartingWith("[UserDefaults] could not write " + path));
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_EQ(readFile(path), before);
}

// Opening a named pipe for reading waits for a writer that never comes: the start must not.
TEST_F(SettingsDiskE2ETest, ANamedPipeInPlaceOfTheSettingsFileIsSetAsideAndTheProgramStarts)
{
    const QTemporaryDir config;
    const QString path = config.path() + "/" + settingsName;
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    startProgram(config.path());

    EXPECT_FALSE(app->linesStartingWith("[UserDefaults] could not read " + path + " (a named pipe); kept it as ").isEmpty())
        << app->lines().join('\n').toStdString();
    ASSERT_EQ(app->terminate(), 0);
    startProgram(config.path());
    EXPECT_TRUE(app->linesStartingWith("[AppDelegate] Vendrigal is already running").isEmpty());
}
