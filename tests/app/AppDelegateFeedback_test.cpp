/*
 * Drives the feedback HUD of AppDelegate on a fake platform: when it appears, where, in which
 * style, for how long, and what follows an error. The calls only queue the display, so a test runs
 * it with settle() and then steps the fake clock to just before and exactly onto the hide. The
 * display depends on the operational flag of PermissionManager::shared(), which the fixture
 * switches on. Opened pages are read from the recorder and log lines from the log capture.
 */
#include "app/AppDelegate.h"

#include "app/hud/FeedbackWindow.h"
#include "app/hud/QueueFeedbackView.h"
#include "app/system/PermissionManager.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/model/SmartFillUXError.h"
#include "smartfill/SmartAIClientError.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <thread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEnvironment;
using testsupport::LogCapture;

namespace {

const QString permissionRemoved = QStringLiteral("Permission removed. Restart Vendrigal.");

// A delegate on the fake platform with the program operational; the fake screen is 1280 x 800 with a
// visible frame of (0, 24, 1280, 776).
class AppDelegateFeedbackTest : public ::testing::Test {
protected:
    // The flag lives in a process-wide object and would leak into later tests, so the destructor
    // clears it. The members, the delegate among them, exist at both switches.
    AppDelegateFeedbackTest() { PermissionManager::shared().isOperational = true; }
    ~AppDelegateFeedbackTest() override { PermissionManager::shared().isOperational = false; }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    // Runs the work that is due now without moving the clock, so hide times counted from here stay
    // exact.
    void settle() { fakes().time->advance(0ms); }
    FeedbackWindow* window() const { return delegate.feedbackWindow; }
    bool visible() const { return delegate.feedbackWindow && delegate.feedbackWindow->isVisible(); }
    // Empty in two cases: the HUD is hidden or absent, or its state carries no message.
    std::optional<QString> shownMessage() const
    {
        return visible() ? delegate.feedbackWindow->state.message() : std::nullopt;
    }

    // Members are destroyed in reverse order, so the delegate goes while the fake platform and the
    // log capture still stand.
    FakeEnvironment environment;
    LogCapture log;
    AppDelegate delegate;
};

TEST_F(AppDelegateFeedbackTest, ShowsInALaterTurnAtThirtyPercentOfTheVisibleFrame)
{
    delegate.showFeedback(3);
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

TEST_F(AppDelegateFeedbackTest, CallsFromAnotherThreadShowOnTheMainThread)
{
    // join() makes sure the call has been made before the main thread looks for it.
    // processEvents() then takes in what was queued across threads, and settle() runs the turn on
    // the fake clock.
    std::thread worker([this] { delegate.showFeedbackMessage("Copy Failed"); });
    worker.join();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(shownMessage(), "Copy Failed");
    EXPECT_EQ(window()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(AppDelegateFeedbackTest, OriginTableForVisibleFrames)
{
    // The window is centred across the frame, and its centre lies 70 % of the height below the
    // top. In the last row x is 400 - 88 = 312 and y is -1000 + 700 - 88 = -388, so a frame above
    // the main screen keeps its own offset. In the second row 567.2 - 88 = 479.2 becomes 479.
    struct Case {
        QRect visibleFrame;
        QSize size;
        QPoint origin;
    };
    const Case cases[] = {
        {QRect(0, 0, 1000, 1000), QSize(176, 176), QPoint(412, 612)},
        {QRect(0, 24, 1280, 776), QSize(256, 176), QPoint(512, 479)},
        {QRect(1920, 0, 1280, 1000), QSize(176, 176), QPoint(2472, 612)},
        {QRect(0, -1000, 800, 1000), QSize(176, 176), QPoint(312, -388)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedbackWindow::originFor(c.visibleFrame, c.size), c.origin) << c.visibleFrame.x() << "," << c.visibleFrame.y();
}

TEST_F(AppDelegateFeedbackTest, PreferredScreenWinsOverTheMouse)
{
    QScreen* preferred = QGuiApplication::primaryScreen();
    ASSERT_TRUE(preferred);
    // The added screen holds the mouse, so a HUD placed by the mouse would land beyond x 5000. The
    // position must come from the screen passed in.
    fakes().screens->list.append({nullptr, "far", QRect(5000, 0, 1000, 1000), QRect(5000, 0, 1000, 1000)});
    fakes().screens->mouse = QPoint(5500, 500);
    delegate.showFeedback(1, std::nullopt, preferred);
    settle();
    ASSERT_TRUE(visible());
    EXPECT_EQ(window()->pos(), FeedbackWindow::originFor(preferred->availableGeometry(), QSize(176, 176)));
}

TEST_F(AppDelegateFeedbackTest, HidesAfterTheFullDurationOfTheLatestCall)
{
    delegate.showFeedback(1);
    settle();
    fakes().time->advance(1199ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
    ASSERT_TRUE(window()) << "hidden, kept for the next message";

    // Two messages 1.0 s apart: visible until 1.2 s after the second.
    delegate.showFeedbackMessage("Copy Failed");
    settle();
    // The first message's hide would fall 200 ms after the second one appears. It must be dropped
    // by then, or the check 1199 ms later fails.
    fakes().time->advance(1000ms);
    delegate.showFeedbackMessage("Cut Failed");
    settle();
    fakes().time->advance(1199ms);
    EXPECT_EQ(shownMessage(), "Cut Failed");
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
}

TEST_F(AppDelegateFeedbackTest, ConnectionErrorCarriesAButtonForFourSecondsThenACountShrinksIt)
{
    delegate.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)));
    settle();
    ASSERT_TRUE(visible());
    EXPECT_EQ(window()->state.message(), "Google Sheets is not connected");
    EXPECT_EQ(window()->state.actionTitle(), "Connect Google Sheets");
    EXPECT_EQ(window()->state.style(), FeedbackStyle::smart);
    EXPECT_EQ(window()->size(), QSize(256, 176));
    EXPECT_EQ(window()->view()->cardRect().width(), 220);
    EXPECT_TRUE(window()->view()->actionButton()->isVisible());
    EXPECT_EQ(window()->view()->messageLayout().font.pixelSize(), 13);
    EXPECT_LE(window()->view()->messageLayout().lines.size(), 2);
    // With a button the message stays for 4000 ms instead of 1200.
    fakes().time->advance(3999ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());

    delegate.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::selectSheetCellFirst)));
    settle();
    // The count replaces the message half way through its 4 s and brings its own duration: the HUD
    // goes at 2000 + 1200 = 3200 ms, before the old hide at 4000. The width falls back from 256 to
    // 176, which moves x from 512 to 552.
    fakes().time->advance(2000ms);
    delegate.showFeedback(4);
    settle();
    EXPECT_EQ(window()->geometry(), QRect(552, 479, 176, 176)) << "narrowed and centred again";
    EXPECT_FALSE(window()->view()->actionButton()->isVisible());
    EXPECT_FALSE(window()->state.actionTitle());
    fakes().time->advance(1199ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
}

TEST_F(AppDelegateFeedbackTest, ConnectButtonHidesAtOnceAndOpensTheExtensionPage)
{
    delegate.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)));
    settle();
    fakes().time->advance(1000ms);
    ASSERT_TRUE(visible());
    // The click hides the HUD within the same call, so no settle() is needed before the check.
    window()->view()->actionButton()->click();
    EXPECT_FALSE(visible());
    EXPECT_EQ(fakes().recorder->descriptions().filter("open "),
              QStringList({"open " + GoogleSheetsBridgeInstaller::chromeWebStoreURL().toString()}));

    // The cancelled 4 s hide does not cut a later message short.
    fakes().time->advance(2500ms);
    // This message appears 3500 ms after the error. A leftover hide would take it away at 4000;
    // its own comes at 3500 + 1200 = 4700. The two steps of 600 ms below stop at 4100 and 4700 to
    // tell them apart.
    delegate.showFeedbackMessage("No Smart Source");
    settle();
    fakes().time->advance(600ms); // past the old hide at 4.0 s
    EXPECT_EQ(shownMessage(), "No Smart Source");
    fakes().time->advance(600ms);
    EXPECT_FALSE(visible());
}

TEST_F(AppDelegateFeedbackTest, StyleComesFromTheMessageMarkers)
{
    struct Case {
        const char* message;
        FeedbackStyle style;
    };
    // Case and punctuation count in the markers: "Bridge:" gives the smart style but "Bridge"
    // without its colon does not, nor does "smart" in lower case. A text without a marker gets the
    // queue style.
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
        delegate.showFeedbackMessage(c.message);
        settle();
        ASSERT_TRUE(visible());
        EXPECT_EQ(window()->state.style(), c.style) << c.message;
    }
    delegate.showFeedbackMessage("Copy Failed", FeedbackStyle::smart);
    settle();
    EXPECT_EQ(window()->state.style(), FeedbackStyle::smart) << "a given style wins";
}

TEST_F(AppDelegateFeedbackTest, WhileNotOperationalOnlyThePermissionMessagesShow)
{
    PermissionManager::shared().isOperational = false;
    delegate.showFeedback(3);
    delegate.showFeedbackMessage("Smart Fill Failed");
    // The gate wants the whole permission message: this shorter text, only its beginning, is
    // dropped like the two before it.
    delegate.showFeedbackMessage("Permission removed");
    settle();
    EXPECT_FALSE(window());

    delegate.showFeedbackMessage("Accessibility Required");
    settle();
    EXPECT_EQ(shownMessage(), "Accessibility Required");
    delegate.showFeedbackMessage(permissionRemoved);
    settle();
    EXPECT_EQ(shownMessage(), permissionRemoved);
    delegate.showFeedback(5);
    settle();
    EXPECT_EQ(shownMessage(), permissionRemoved) << "a dropped count leaves the HUD alone";
    fakes().time->advance(1200ms);
    EXPECT_FALSE(visible()) << "and its pending hide too";

    // The gate is read at display time, not at call time.
    delegate.showFeedback(2);
    PermissionManager::shared().isOperational = true;
    settle();
    EXPECT_TRUE(visible());
}

TEST_F(AppDelegateFeedbackTest, CloseAllWindowsDropsTheHudAndTheNextMessageMakesANewOne)
{
    delegate.showFeedback(1);
    settle();
    // A QPointer turns null if the window is deleted, so the checks below hold whether closing
    // destroys it at once or later, and a reused address cannot upset the last comparison.
    QPointer<FeedbackWindow> first = window();
    delegate.closeAllWindows();
    EXPECT_FALSE(delegate.feedbackWindow);
    EXPECT_FALSE(first && first->isVisible());
    fakes().time->advance(2000ms); // the cancelled hide never runs
    delegate.showFeedbackMessage("Copy Failed");
    settle();
    ASSERT_TRUE(visible());
    EXPECT_NE(window(), first.data());
}

TEST_F(AppDelegateFeedbackTest, SmartFillErrorsBecomeHudMessagesAndFollowUps)
{
    using Error = SmartAIClientError;
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool preview;
        QString message;
        QStringList opened;
    };
    // A well-formed web address brings the upgrade message and the opened page. A missing one, one
    // with a space or one with the file scheme falls back to the plain subscription message and
    // opens nothing. The same proxy error reads "Smart Fill Failed" from the preview handler and
    // "Format Failed" from the format handler, while invalid preview items keep their own text
    // even in the latter.
    const Case cases[] = {
        {"auth", std::make_exception_ptr(Error::authRequired(401, "no token")), true, "Smart Auth Required", {}},
        {"upgrade", std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "https://example.com/upgrade")), true,
         "Upgrade to Smart Veltra", {"open https://example.com/upgrade"}},
        {"upgrade address with spaces",
         std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "https://example.com/up grade")), true,
         "Smart Subscription Required", {}},
        {"upgrade address that is not a web page",
         std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "file:///etc/passwd")), true,
         "Smart Subscription Required", {}},
        {"no upgrade address", std::make_exception_ptr(Error::subscriptionRequired(402, "pay", std::nullopt)), false,
         "Smart Subscription Required", {}},
        {"proxy status, preview", std::make_exception_ptr(Error::proxyStatus(500, "boom")), true, "Smart Fill Failed", {}},
        {"proxy status, format", std::make_exception_ptr(Error::proxyStatus(500, "boom")), false, "Format Failed", {}},
        {"missing content", std::make_exception_ptr(Error::missingMessageContent()), true, "Smart Fill Failed", {}},
        {"other error, format", std::make_exception_ptr(std::runtime_error("socket closed")), false, "Format Failed", {}},
        {"no preview items", std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::noPreviewItems)), true,
         "No Preview Items", {}},
        {"invalid preview items", std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems)),
         false, "Smart Fill Failed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().recorder->clear();
        log.lines.clear();
        if (c.preview)
            delegate.handlePreviewError(c.error);
        else
            delegate.handleFormatError(c.error);
        settle();
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_EQ(window()->state.style(), FeedbackStyle::smart);
        EXPECT_EQ(log.lines.filter("Smart Fill Failed: ").size(), 1);
        // The page opens 500 ms after the error, with the message already up: nothing at 499, the
        // page at 500.
        fakes().time->advance(499ms);
        EXPECT_TRUE(fakes().recorder->descriptions().filter("open ").isEmpty());
        fakes().time->advance(1ms);
        EXPECT_EQ(fakes().recorder->descriptions().filter("open "), c.opened);
        fakes().time->advance(2000ms);
    }
}

TEST_F(AppDelegateFeedbackTest, LogLineCarriesTheErrorDescription)
{
    delegate.handleFormatError(std::make_exception_ptr(SmartAIClientError::proxyStatus(503, "busy")));
    delegate.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::selectSheetCellFirst)));
    // No settle() comes before this check: the log line is written inside the handler call itself,
    // while the display waits for a later turn.
    EXPECT_EQ(log.lines, QStringList({"Smart Fill Failed: Smart Fill proxy failed with status 503. busy",
                                      "Smart Fill Failed: Select a Sheet Cell First"}));
}

TEST_F(AppDelegateFeedbackTest, UpgradePageOpensEvenWhenTheMessageWasGated)
{
    PermissionManager::shared().isOperational = false;
    delegate.handlePreviewError(
        std::make_exception_ptr(SmartAIClientError::subscriptionRequired(402, "pay", "https://example.com/u")));
    // The gate stops the HUD only. This one step runs the dropped display and also reaches the
    // follow-up, which has its own 500 ms delay.
    fakes().time->advance(500ms);
    EXPECT_FALSE(window());
    EXPECT_EQ(fakes().recorder->descriptions(), QStringList({"open https://example.com/u"}));
}

} // namespace
