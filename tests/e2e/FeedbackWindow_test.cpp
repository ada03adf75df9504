// The HUD window on a real X display: placement, the shape without a compositor, a clickable button that
// takes no focus, and a picture of each style.
#include "support/E2EHarness.h"

#include "hud/FeedbackWindow.h"
#include "hud/QueueFeedbackView.h"
#include "system/PermissionManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Asks through a separate xdotool process, so the answer doesn't rest on what Qt believes about
// its own windows. The id comes back as text, trimmed of its newline so that two answers can be
// compared directly; it is empty when xdotool prints nothing.
QString activeWindow()
{
    QProcess process;
    process.start("xdotool", {"getactivewindow"});
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Captures the whole root window, so pixel positions in the image are screen positions. The
// picture stays on disk under the given name, and the result is a null image if the file can't be
// read back.
QImage screenshot(const QString& name)
{
    const QString folder = QStringLiteral(VENDRIGAL_SOURCE_DIR "/build/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QProcess::execute("import", {"-window", "root", path});
    return QImage(path);
}

// The condition never holds, so this waits the full duration instead of returning early.
void pump(std::chrono::milliseconds duration)
{
    e2e::waitUntil([] { return false; }, duration);
}

// Gives each test a window that already holds the focus, so that a HUD taking it would show. A
// constructor can't use ASSERT_TRUE, so the result of the wait is dropped here and the first test
// checks the focus itself.
class FeedbackWindowE2ETest : public ::testing::Test {
protected:
    FeedbackWindowE2ETest()
    {
        editor.setWindowTitle("front application");
        editor.setGeometry(60, 60, 300, 200);
        editor.show();
        editor.activateWindow();
        e2e::waitUntil([&] { return editor.isActiveWindow(); }, 5s);
    }

    QWidget editor;
    PermissionManager permissions;
};

TEST_F(FeedbackWindowE2ETest, ShowsEachStyleLowOnTheScreenWithoutTakingTheFocus)
{
    ASSERT_TRUE(editor.isActiveWindow());
    const QString active = activeWindow();
    QScreen* screen = QGuiApplication::primaryScreen();

    struct Shot {
        const char* name;
        FeedbackStyle style;
        std::optional<int> count;
        std::optional<QString> message;
        QColor cardTop;
    };
    const Shot shots[] = {
        {"e2e_hud_queue_count", FeedbackStyle::queue, 3, std::nullopt, QueueFeedbackView::cardTopColor(FeedbackStyle::queue)},
        {"e2e_hud_smart_count", FeedbackStyle::smart, 10, std::nullopt, QueueFeedbackView::cardTopColor(FeedbackStyle::smart)},
        {"e2e_hud_smart_message", FeedbackStyle::smart, std::nullopt, "No Preview Items",
         QueueFeedbackView::cardTopColor(FeedbackStyle::smart)},
    };
    for (const Shot& shot : shots) {
        // The checks below are shared by all the shots; this adds the shot's name to a failure.
        SCOPED_TRACE(shot.name);
        FeedbackWindow window(permissions, shot.message, shot.count, shot.style, screen, std::nullopt,
                              nullptr);
        window.show();
        window.raise();
        pump(400ms);
        // Without a button the HUD is 176 by 176, and its place is computed from the area that
        // panels leave free.
        ASSERT_EQ(window.pos(), FeedbackWindow::originFor(screen->availableGeometry(), QSize(176, 176)));
        const QImage image = screenshot(shot.name);
        ASSERT_FALSE(image.isNull());
        const QRect frame = window.geometry();
        // Near the card's top edge the gradient is close to its top colour; the corner is outside the card.
        const QColor top = image.pixelColor(frame.center().x(), frame.top() + 20);
        EXPECT_NEAR(top.red(), shot.cardTop.red(), 20);
        EXPECT_NEAR(top.green(), shot.cardTop.green(), 20);
        EXPECT_NEAR(top.blue(), shot.cardTop.blue(), 20);
        // Only green is compared, with 0, so this relies on a desktop background with almost no
        // green at that spot.
        const QColor corner = image.pixelColor(frame.left() + 19, frame.top() + 19);
        EXPECT_NEAR(corner.green(), 0, 20) << "the rounded corner lets the desktop show";
        EXPECT_EQ(activeWindow(), active);
    }
}

TEST_F(FeedbackWindowE2ETest, ButtonIsClickableAndLeavesTheFocusAlone)
{
    const QString active = activeWindow();
    // Declared before the window because the button's callback holds a reference to it.
    int pressed = 0;
    FeedbackWindow window(permissions, QStringLiteral("Google Sheets is not connected"), std::nullopt,
                          FeedbackStyle::smart, QGuiApplication::primaryScreen(), QStringLiteral("Connect Google Sheets"),
                          [&] { ++pressed; });
    window.show();
    window.raise();
    pump(400ms);
    // With a button the HUD is 256 wide instead of 176, at the same height.
    EXPECT_EQ(window.size(), QSize(256, 176));
    screenshot("e2e_hud_smart_button");

    const QAbstractButton* button = window.view()->actionButton();
    // xdotool moves the pointer in screen coordinates, so the button's centre is mapped out of its
    // own.
    const QPoint target = button->mapToGlobal(button->rect().center());
    e2e::run("xdotool", {"mousemove", QString::number(target.x()), QString::number(target.y()), "click", "1"});
    ASSERT_TRUE(e2e::waitUntil([&] { return pressed == 1; }, 3s));
    // A focus change could arrive after the click was handled; this leaves it time to show before
    // the checks.
    pump(200ms);
    EXPECT_EQ(activeWindow(), active);
    EXPECT_TRUE(editor.isActiveWindow());
}

} // namespace
