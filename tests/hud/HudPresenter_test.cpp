/*
 * Drives HudPresenter through its public calls on the fixture's fake clock and screens. A call
 * does not change the HUD at once: settle() runs the turn in which the window appears, changes or
 * goes, and advancing the clock further runs the timed hide. The tests therefore go from call to
 * settle() to a clock step, and read the outcome from the presenter's window. One test checks the
 * placement arithmetic directly, without showing anything.
 */
#include "hud/HudPresenter.h"

#include "hud/HudPresenterFixture.h"

#include <QGuiApplication>
#include <thread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The whole text counts: the shorter "Permission removed" is dropped while the program is not
// operational, and this one is shown.
const QString permissionRemoved = QStringLiteral("Permission removed. Restart Vendrigal.");

using HudPresenterTest = HudPresenterFixture;

TEST_F(HudPresenterTest, ShowsInALaterTurnAtThirtyPercentOfTheVisibleFrame)
{
    hud.showFeedback(3);
    EXPECT_FALSE(window()) << "one asynchronous hop, also on the main thread";
    settle();
    ASSERT_TRUE(visible());
    EXPECT_EQ(window()->state.count(), 3);
    EXPECT_EQ(window()->state.style(), FeedbackStyle::queue);
    // Centre x 640; centre y 24 + 776 * 0.7 = 567.2.
    EXPECT_EQ(window()->geometry(), QRect(552, 479, 176, 176));
    EXPECT_TRUE(window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST_F(HudPresenterTest, CallsFromAnotherThreadShowOnTheMainThread)
{
    std::thread worker([this] { hud.showFeedbackMessage("Copy Failed"); });
    // Joined first, so the call has certainly been made before the main thread starts to handle
    // events.
    worker.join();
    // processEvents() delivers what was posted to this thread's Qt queue, while settle() runs what
    // waits on the fake clock.
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(shownMessage(), "Copy Failed");
    EXPECT_EQ(window()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(HudPresenterTest, OriginTableForVisibleFrames)
{
    struct Case {
        QRect visibleFrame;
        QSize size;
        QPoint origin;
    };
    // The window is centred on x and on 70 % of the frame's height, and fractions are rounded to
    // whole pixels. Second row: x 640 - 128 = 512, y 24 + 543.2 - 88 = 479.2, so 479. Last row,
    // above the main screen: y -1000 + 700 - 88 = -388.
    const Case cases[] = {
        {QRect(0, 0, 1000, 1000), QSize(176, 176), QPoint(412, 612)},
        {QRect(0, 24, 1280, 776), QSize(256, 176), QPoint(512, 479)},
        {QRect(1920, 0, 1280, 1000), QSize(176, 176), QPoint(2472, 612)},
        {QRect(0, -1000, 800, 1000), QSize(176, 176), QPoint(312, -388)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedbackWindow::originFor(c.visibleFrame, c.size), c.origin) << c.visibleFrame.x() << "," << c.visibleFrame.y();
}

TEST_F(HudPresenterTest, PreferredScreenWinsOverTheMouse)
{
    QScreen* preferred = QGuiApplication::primaryScreen();
    ASSERT_TRUE(preferred);
    fakes().screens->list.append({nullptr, "far", QRect(5000, 0, 1000, 1000), QRect(5000, 0, 1000, 1000)});
    // The mouse is on the added screen, so following it would put the window at x 5000 + 500 - 88
    // = 5412.
    fakes().screens->mouse = QPoint(5500, 500);
    hud.showFeedback(1, std::nullopt, preferred);
    settle();
    ASSERT_TRUE(visible());
    EXPECT_EQ(window()->pos(), FeedbackWindow::originFor(preferred->availableGeometry(), QSize(176, 176)));
}

TEST_F(HudPresenterTest, HidesAfterTheFullDurationOfTheLatestCall)
{
    hud.showFeedback(1);
    settle();
    // The hide is due 1200 ms after the message is shown; the two steps check both sides of that
    // limit.
    fakes().time->advance(1199ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
    ASSERT_TRUE(window()) << "hidden, kept for the next message";

    // Two messages 1.0 s apart: visible until 1.2 s after the second.
    hud.showFeedbackMessage("Copy Failed");
    settle();
    // The first message's hide would come 200 ms after this point. The second message must replace
    // it, or the HUD would vanish 1000 ms too early.
    fakes().time->advance(1000ms);
    hud.showFeedbackMessage("Cut Failed");
    settle();
    fakes().time->advance(1199ms);
    EXPECT_EQ(shownMessage(), "Cut Failed");
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
}

TEST_F(HudPresenterTest, AProgressMessageStaysUntilReplacedOrWithdrawn)
{
    // The returned number identifies this progress message, and only withdrawing with the matching
    // number takes it down.
    const quint64 first = hud.showProgressMessage("Reading text…", FeedbackStyle::smart, nullptr);
    settle();
    fakes().time->advance(60s);
    EXPECT_EQ(shownMessage(), "Reading text…") << "no time limit";
    EXPECT_EQ(window()->state.style(), FeedbackStyle::smart);
    hud.withdrawProgress(first);
    settle();
    EXPECT_FALSE(visible());

    // Replaced by a message: withdrawing it later leaves that message, which hides in its own time.
    const quint64 second = hud.showProgressMessage("Reading text…", std::nullopt, nullptr);
    EXPECT_NE(second, first);
    hud.showFeedbackMessage("No text detected");
    // All three calls are made before one settle(), so they also have to take effect in the order
    // they were made.
    hud.withdrawProgress(second);
    settle();
    EXPECT_EQ(shownMessage(), "No text detected");
    fakes().time->advance(1200ms);
    EXPECT_FALSE(visible());

    // An older progress withdrawn while a newer one shows leaves the newer one.
    const quint64 third = hud.showProgressMessage("Reading text…", std::nullopt, nullptr);
    // An outdated number: the message on screen has the same text, so only the number tells the
    // two apart.
    hud.withdrawProgress(second);
    settle();
    EXPECT_EQ(shownMessage(), "Reading text…");
    hud.withdrawProgress(third);
    settle();
    EXPECT_FALSE(visible());
}

TEST_F(HudPresenterTest, StyleComesFromTheMessageMarkers)
{
    struct Case {
        const char* message;
        FeedbackStyle style;
    };
    // The markers are matched with their case and punctuation: "Bridge: No Context" is smart but
    // "Bridge without colon" is not, and a lower-case "smart" does not count.
    const Case cases[] = {
        {"Copy Failed", FeedbackStyle::queue},
        {"No text detected", FeedbackStyle::queue},
        {"Signed Out", FeedbackStyle::queue},
        {"No Smart Source", FeedbackStyle::smart},
        {"Format Applied", FeedbackStyle::smart},
        {"Bridge: No Context", FeedbackStyle::smart},
        {"Bridge without colon", FeedbackStyle::queue},
        {"Nothing to Fill", FeedbackStyle::smart},
        {"Sheet Context Required", FeedbackStyle::smart},
        {"Select a Sheet Cell First", FeedbackStyle::smart},
        {"No Preview Items", FeedbackStyle::smart},
        {"Accessibility Required", FeedbackStyle::smart},
        {"smart in lower case", FeedbackStyle::queue},
        {"Permission removed. Restart Vendrigal.", FeedbackStyle::queue},
    };
    for (const Case& c : cases) {
        // The clock never moves on between rows, so each message replaces the one before it in a
        // window that is still showing.
        hud.showFeedbackMessage(c.message);
        settle();
        ASSERT_TRUE(visible());
        EXPECT_EQ(window()->state.style(), c.style) << c.message;
    }
    hud.showFeedbackMessage("Copy Failed", FeedbackStyle::smart);
    settle();
    EXPECT_EQ(window()->state.style(), FeedbackStyle::smart) << "a given style wins";
}

TEST_F(HudPresenterTest, WhileNotOperationalOnlyThePermissionMessagesShow)
{
    setOperational(false);
    hud.showFeedback(3);
    hud.showFeedbackMessage("Smart Fill Failed");
    hud.showFeedbackMessage("Permission removed");
    settle();
    // Not merely hidden: dropped messages do not even create the window.
    EXPECT_FALSE(window());

    hud.showFeedbackMessage("Accessibility Required");
    settle();
    EXPECT_EQ(shownMessage(), "Accessibility Required");
    hud.showFeedbackMessage(permissionRemoved);
    settle();
    EXPECT_EQ(shownMessage(), permissionRemoved);
    hud.showFeedback(5);
    settle();
    EXPECT_EQ(shownMessage(), permissionRemoved) << "a dropped count leaves the HUD alone";
    fakes().time->advance(1200ms);
    EXPECT_FALSE(visible()) << "and its pending hide too";

    // The gate is read at display time, not at call time.
    hud.showFeedback(2);
    setOperational(true);
    settle();
    EXPECT_TRUE(visible());
}

TEST_F(HudPresenterTest, CloseDropsTheHudAndTheNextMessageMakesANewOne)
{
    hud.showFeedback(1);
    settle();
    // A QPointer turns null when the window is deleted, so the checks below hold whether close()
    // deletes it at once or later.
    QPointer<FeedbackWindow> first = window();
    hud.close();
    EXPECT_FALSE(hud.window());
    EXPECT_FALSE(first && first->isVisible());
    fakes().time->advance(2000ms); // the cancelled hide never runs
    hud.showFeedbackMessage("Copy Failed");
    settle();
    ASSERT_TRUE(visible());
    // If the old window is already deleted this compares with null, which the visibility check
    // above has ruled out for the new one.
    EXPECT_NE(window(), first.data());
}

} // namespace
