// The settings and sign-in windows in the real program: opened from the tray menu, driven with the
// user's mouse and keys (xdotool), checked in the settings file, the program's log, the desktop's keyring
// (secret-tool), and what the windows show (read back with OCR from their screenshots).
#include "X11Display.h"
#include "support/Desktop.h"
#include "support/FakeAccountService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using e2e::xdotool;
using testsupport::FakeAccountService;

// Positions in the windows' own coordinates, as the windows lay themselves out.
const QPoint sidebarRow0(140, 163);
constexpr int sidebarRowStep = 58;
const QPoint limitStepperDown(908, 399);
const QPoint copyToQueueRecorder(834, 405);
const QPoint cutToQueueRecorder(834, 465);
const QPoint saveButton(918, 692);
const QPoint accountSignInButton(878, 365);
const QPoint codeField(170, 187);
const QPoint signOutLink(170, 224);

// Where a window's content begins on the screen. (xdotool counts a decorated window's frame offset
// twice; xwininfo reports the content's own corner.)
QPoint contentOrigin(const QString& window)
{
    QPoint origin;
    for (const QString& line : e2e::output(QStringLiteral("xwininfo"), {"-id", window}).split('\n')) {
        if (line.contains("Absolute upper-left X:"))
            origin.setX(line.section(':', 1).trimmed().toInt());
        else if (line.contains("Absolute upper-left Y:"))
            origin.setY(line.section(':', 1).trimmed().toInt());
    }
    return origin;
}

QString secretToolLookup()
{
    return e2e::output(QStringLiteral("secret-tool"),
                       {"lookup", "service", "com.vendrigal.secure", "account", "smartAccountToken"});
}

// A picture of one window, kept under build/screenshots/ with the given name; its path.
QString windowShot(const QString& window, const QString& name)
{
    const QString shot = QDir(QStringLiteral(VENDRIGAL_SOURCE_DIR)).filePath("build/screenshots/" + name);
    QDir().mkpath(QFileInfo(shot).path());
    e2e::run(QStringLiteral("import"), {"-window", window, shot});
    return shot;
}

// The text a window shows, read by OCR from its picture (enlarged for the small type), on one line.
QString windowText(const QString& window, const QString& name)
{
    const QString shot = windowShot(window, name);
    const QString enlarged = shot + QStringLiteral(".ocr.png");
    e2e::run(QStringLiteral("convert"), {shot, "-resize", "200%", "-colorspace", "Gray", enlarged});
    QProcess ocr;
    // One thread: Tesseract's own threads make it many times slower on a busy machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(environment);
    ocr.start(QStringLiteral("tesseract"), {enlarged, "stdout", "--psm", "3"});
    ocr.waitForFinished(30000);
    QFile::remove(enlarged);
    return QString::fromUtf8(ocr.readAllStandardOutput()).simplified();
}

class SettingsE2ETest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session script's display and keyring";
        e2e::run(QStringLiteral("secret-tool"), {"clear", "service", "com.vendrigal.secure", "account", "smartAccountToken"});
        service.serveAccount(account);
        app.environment().insert("VENDRIGAL_SMART_API_BASE_URL", service.baseURL());
        app.start();
        ASSERT_TRUE(app.waitForLine("[ShortcutManager] X11 hot key handler installed successfully"))
            << app.lines().join('\n').toStdString();
        ASSERT_TRUE(e2e::waitUntil([this] { return !e2e::trayIcon(app.pid()).isEmpty(); }, 10s)) << "the icon never docked";
    }
    void TearDown() override
    {
        if (app.pid() > 0)
            app.terminate();
    }

    // Settings... from the tray menu (second from the bottom); the settings window.
    QString openSettings()
    {
        if (e2e::openStatusMenu(app.pid()).isEmpty())
            return {};
        e2e::key("Up");
        e2e::key("Up");
        e2e::key("Return");
        QString window;
        e2e::waitUntil([&] { return !(window = e2e::shownWindow("^Vendrigal Settings$")).isEmpty(); }, 5s);
        if (!window.isEmpty())
            xdotool({"windowactivate", "--sync", window});
        return window;
    }
    void clickIn(const QString& window, const QPoint& point) { e2e::click(contentOrigin(window) + point); }
    void selectSection(const QString& window, int row)
    {
        clickIn(window, sidebarRow0 + QPoint(0, row * sidebarRowStep));
    }
    QJsonObject settings() const
    {
        QFile file(app.configDir() + "/com.vendrigal.Vendrigal.json");
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonObject storedShortcut(const char* action) const
    {
        return settings().value("customShortcuts").toObject().value(action).toObject();
    }

    FakeAccountService service{testsupport::FakeHttpServer::OwnThread};
    FakeAccountService::Account account;
    e2e::VendrigalProcess app;
};

} // namespace

TEST_F(SettingsE2ETest, TheLimitAndAShortcutAreSavedAndTheNewHotKeyWorks)
{
    const QString window = openSettings();
    ASSERT_FALSE(window.isEmpty()) << "Settings... opened no window";
    const QStringList names = {"queue", "shortcuts", "account", "billing", "google-sheets"};
    for (int row = 0; row < names.size(); ++row) {
        selectSection(window, row);
        windowShot(window, "settings-" + names[row] + ".png");
    }

    // Queue: the limit down from 10 to 7.
    selectSection(window, 0);
    for (int i = 0; i < 3; ++i)
        clickIn(window, limitStepperDown);

    // Shortcuts: Copy to Queue becomes Alt+K; Cut to Queue takes Alt+C, the copy action's hot key until
    // now, which is recorded rather than fired.
    selectSection(window, 1);
    clickIn(window, copyToQueueRecorder);
    ASSERT_TRUE(app.waitForLine("[ShortcutManager] Hot keys paused while a shortcut is recorded"));
    e2e::key("alt+k");
    clickIn(window, cutToQueueRecorder);
    e2e::key("alt+c");
    ASSERT_TRUE(app.waitForLine("[ShortcutManager] Hot keys resumed"));
    EXPECT_TRUE(app.linesStartingWith("[ShortcutManager] X11 hotkey fired").isEmpty())
        << app.lines().join('\n').toStdString();
    windowShot(window, "settings-shortcuts-edited.png");

    clickIn(window, saveButton);
    ASSERT_TRUE(e2e::waitUntil([] { return e2e::shownWindow("^Vendrigal Settings$").isEmpty(); }, 5s))
        << "Save closes the window";
    // The program writes its settings file in the background.
    e2e::waitUntil([this] { return settings().value("customShortcuts").toObject().size() == 9; }, 5s);
    EXPECT_EQ(settings().value("historyLimit"), QJsonValue(7));
    EXPECT_EQ(storedShortcut("copyToQueue"), (QJsonObject{{"keyCode", 40}, {"modifierRaw", 1 << 19}}));
    EXPECT_EQ(storedShortcut("cutToQueue"), (QJsonObject{{"keyCode", 8}, {"modifierRaw", 1 << 19}}));
    EXPECT_EQ(settings().value("customShortcuts").toObject().size(), 9);

    // The new hot key copies the selection of the front application.
    e2e::FixtureEditor editor;
    ASSERT_TRUE(editor.activate());
    xdotool({"type", "--delay", "5", "new hot key"});
    xdotool({"key", "ctrl+a"});
    ASSERT_TRUE(editor.waitForLine([](const QString& line) { return line == "text=new hot key"; }));
    xdotool({"key", "alt+k"});
    EXPECT_TRUE(e2e::waitUntil([this] { return settings().value("savedSnippets").toArray().contains("new hot key"); }, 5s))
        << app.lines().join('\n').toStdString();
}

TEST_F(SettingsE2ETest, SignInWithACodeStoresTheTokenInTheKeyringAndSignOutRemovesIt)
{
    const QString settingsWindow = openSettings();
    ASSERT_FALSE(settingsWindow.isEmpty());
    selectSection(settingsWindow, 2);
    clickIn(settingsWindow, accountSignInButton);
    QString signIn;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(signIn = e2e::shownWindow("^Smart Account$")).isEmpty(); }, 5s))
        << "Sign In opened no window";
    xdotool({"windowactivate", "--sync", signIn});
    windowShot(signIn, "signin-email.png");

    xdotool({"type", "--delay", "5", " Ann@Example.com "});
    e2e::key("Return");
    ASSERT_TRUE(service.server.waitForRequests(1, 5s));
    ASSERT_TRUE(e2e::waitUntil([&] { return windowText(signIn, "signin-code.png").contains("verification code"); }, 15s));
    clickIn(signIn, codeField);
    xdotool({"type", "--delay", "5", account.code});
    e2e::key("Return");

    ASSERT_TRUE(app.waitForLine("[SmartAccount] Session saved for ann@example.com")) << app.lines().join('\n').toStdString();
    EXPECT_EQ(secretToolLookup(), account.token);
    const QList<testsupport::HttpRequest> verifications = service.requestsTo(FakeAccountService::verifyOTPPath);
    ASSERT_EQ(verifications.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(verifications[0].body).object(),
              (QJsonObject{{"email", "ann@example.com"}, {"otp", account.code}}));
    EXPECT_FALSE(verifications[0].hasHeader("authorization"));
    EXPECT_TRUE(e2e::waitUntil([&] { return windowText(signIn, "signin-signed-in.png").contains("Signed in as ann@example.com"); }, 15s));

    // The settings window's billing card shows the plan the service reports, fetched with the token.
    xdotool({"windowactivate", "--sync", settingsWindow});
    selectSection(settingsWindow, 3);
    EXPECT_TRUE(e2e::waitUntil([&] {
        const QString text = windowText(settingsWindow, "settings-billing-signed-in.png");
        return text.contains(account.planName) && QString(text).remove(' ').contains("42/100");
    }, 15s));
    ASSERT_FALSE(service.requestsTo(FakeAccountService::accountPath).isEmpty());
    EXPECT_EQ(service.requestsTo(FakeAccountService::accountPath).last().header("authorization"), "Bearer " + account.token.toUtf8());
    for (const QString& line : app.lines())
        EXPECT_FALSE(line.contains(account.token)) << line.toStdString();

    // Sign Out in the sign-in window removes the token from the keyring.
    xdotool({"windowactivate", "--sync", signIn});
    clickIn(signIn, signOutLink);
    ASSERT_TRUE(app.waitForLine("[SmartAccount] Signed out"));
    EXPECT_TRUE(e2e::waitUntil([] { return secretToolLookup().isEmpty(); }, 5s));
    EXPECT_TRUE(e2e::waitUntil([&] { return windowText(signIn, "signin-signed-out.png").contains("Signed Out"); }, 15s));
}
