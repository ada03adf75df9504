// Withdrawing and granting the running program's desktop access (reading other windows, sending keys)
// through the test override, with the HUD on a real X display.
#include "support/E2EHarness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The HUD window as the X server sees it: its id and geometry, and whether it is mapped.
struct HudWindow {
    QString id;
    QRect frame;
    bool viewable = false;
};

std::optional<HudWindow> findHud()
{
    static const QRegularExpression line(R"((0x[0-9a-f]+) "Vendrigal HUD".*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    const QRegularExpressionMatch match = line.match(run("xwininfo", {"-root", "-tree"}));
    if (!match.hasMatch())
        return std::nullopt;
    HudWindow hud;
    hud.id = match.captured(1);
    hud.frame = QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
                      match.captured(3).toInt());
    hud.viewable = run("xwininfo", {"-id", hud.id}).contains("Map State: IsViewable");
    return hud;
}

QString screenshotFolder()
{
    const QString folder = QStringLiteral(VENDRIGAL_SOURCE_DIR "/build/screenshots");
    QDir().mkpath(folder);
    return folder;
}

class DesktopAccessSwitch {
public:
    DesktopAccessSwitch() { set(true); }
    QString path() const { return dir_.filePath("desktop-access"); }
    void set(bool granted)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(granted ? "1" : "0");
    }

private:
    QTemporaryDir dir_;
};

TEST(PermissionManagerE2ETest, WithdrawnPermissionDegradesAndAGrantRestoresWithoutARestart)
{
    // A window of the test plays the application being worked in; the HUD must not take its focus.
    QWidget editor;
    editor.setWindowTitle("front application");
    editor.setGeometry(100, 100, 400, 300);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(e2e::waitUntil([&] { return editor.isActiveWindow(); }, 5s));
    const QString activeBefore = run("xdotool", {"getactivewindow"}).trimmed();

    DesktopAccessSwitch access;
    e2e::VendrigalProcess app;
    app.environment().insert("VENDRIGAL_TEST_DESKTOP_ACCESS_FILE", access.path());
    app.start();
    ASSERT_TRUE(app.waitForLine("[AppDelegate] Launch complete. isOperational=true canAX=true"))
        << app.lines().join('\n').toStdString() << app.standardError().toStdString();
    const qint64 pid = app.pid();

    access.set(false);
    ASSERT_TRUE(app.waitForLine("[PermissionManager] Entering degraded mode — X11 input access lost", 5s));
    EXPECT_TRUE(app.lines().contains("[PermissionManager] ax=false screen=true operational=true"));

    std::optional<HudWindow> hud;
    ASSERT_TRUE(e2e::waitUntil([&] { return (hud = findHud()) && hud->viewable; }, 3s)) << "the HUD shows";
    EXPECT_EQ(hud->frame.size(), QSize(176, 176));
    // Without a compositor the window is cut to the card: its middle shows the queue gradient.
    QThread::msleep(150);
    const QString shot = screenshotFolder() + "/e2e_permission_removed.png";
    run("import", {"-window", "root", shot});
    const QImage screen(shot);
    ASSERT_FALSE(screen.isNull());
    const QColor middle = screen.pixelColor(hud->frame.center().x(), hud->frame.top() + 30);
    EXPECT_GT(middle.green(), middle.red() + 60) << "teal top of the queue card";
    EXPECT_EQ(run("xdotool", {"getactivewindow"}).trimmed(), activeBefore) << "the HUD took no focus";
    EXPECT_TRUE(editor.isActiveWindow());

    // It hides itself 1.2 s later.
    EXPECT_TRUE(e2e::waitUntil([&] { return !findHud().value_or(HudWindow{}).viewable; }, 3s));

    access.set(true);
    ASSERT_TRUE(app.waitForLine("[PermissionManager] Operational mode restored, shortcuts reloaded", 5s));
    EXPECT_TRUE(app.lines().contains("[PermissionManager] Transitioning to operational mode"));
    EXPECT_TRUE(app.lines().contains("[PermissionManager] ax=true screen=true operational=false"));
    EXPECT_EQ(app.pid(), pid) << "no restart";

    EXPECT_EQ(app.terminate(), 0) << app.standardError().toStdString();
}

} // namespace
