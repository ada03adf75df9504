// The program's icon in the session's tray host: the mark drawn for the size the tray gives it, so the
// screen shows exactly the mark's pixels, not a picture of another size scaled to fit.
#include "support/Desktop.h"

#include "common/ProgramMark.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The mark's opaque pixels that the screen does not show as they are drawn; the mark is square and
// centred on whole pixels in the icon's window.
int differingPixels(const QImage& shown)
{
    const int side = qMin(shown.width(), shown.height());
    const QImage mark = ProgramMark::image(side);
    const QPoint corner((shown.width() - side) / 2, (shown.height() - side) / 2);
    int differing = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb drawn = mark.pixel(x, y);
            if (qAlpha(drawn) == 255)
                differing += (shown.pixel(corner + QPoint(x, y)) & 0xffffff) != (drawn & 0xffffff);
        }
    }
    return differing;
}

TEST(StatusIconE2ETest, TheTrayShowsTheMarkDrawnForItsOwnSize)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    e2e::VendrigalProcess app;
    app.start();
    QString icon;
    ASSERT_TRUE(e2e::waitUntil([&] { return !(icon = e2e::trayIcon(app.pid())).isEmpty(); }, 10s))
        << "the icon never docked";

    QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("icon.png"));
    QImage shown;
    int differing = -1;
    // The icon draws itself a moment after it docks.
    e2e::waitUntil([&] {
        e2e::run(QStringLiteral("import"), {"-window", icon, shot});
        shown = QImage(shot).convertToFormat(QImage::Format_RGB32);
        differing = shown.isNull() ? -1 : differingPixels(shown);
        return differing == 0;
    }, 5s);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GE(qMin(shown.width(), shown.height()), 16);
    EXPECT_EQ(differing, 0) << "in a " << shown.width() << "x" << shown.height() << " tray icon";
}

} // namespace
