/*
 * Feeds errors to the presenter as exception pointers and checks what the user gets: a HUD
 * message, sometimes with a button, and half a second later sometimes a web page or the sign-in
 * window. The two entry points, one for previews and one for formatting, differ in the message for
 * general failures. Time is fake, so a check 1 ms before a deadline and one exactly on it pin each
 * delay. The log line is written during the call itself, while the delayed follow-ups need the
 * clock to move on.
 */
#include "app/SmartFillErrorPresenter.h"

#include "hud/HudPresenterFixture.h"
#include "hud/QueueFeedbackView.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/model/SmartFillUXError.h"
#include "smartfill/SmartAIClientError.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The error presenter with its HUD, as the HUD's own tests see it; the sign-in window counts its openings.
class SmartFillErrorPresenterTest : public HudPresenterFixture {
protected:
    int signInsShown = 0;
    SmartFillErrorPresenter errors{hud, [this] { ++signInsShown; }};
};

TEST_F(SmartFillErrorPresenterTest, ConnectionErrorCarriesAButtonForFourSecondsThenACountShrinksIt)
{
    errors.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)));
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
    fakes().time->advance(3999ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());

    errors.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::selectSheetCellFirst)));
    settle();
    // Half of the button message's 4 s has passed when the count replaces it. The count then runs
    // for its own 1200 ms, so the HUD goes 3200 ms after the error, not at 4000.
    fakes().time->advance(2000ms);
    hud.showFeedback(4);
    settle();
    // The narrower window has its middle at x = 552 + 88 = 640. Centred there, a 256 wide window
    // starts at 512, so a resize without a move would fail here.
    EXPECT_EQ(window()->geometry(), QRect(552, 479, 176, 176)) << "narrowed and centred again";
    EXPECT_FALSE(window()->view()->actionButton()->isVisible());
    // The count must clear the action title too, or the old button's text would stay in the state
    // that the next message uses.
    EXPECT_FALSE(window()->state.actionTitle());
    fakes().time->advance(1199ms);
    EXPECT_TRUE(visible());
    fakes().time->advance(1ms);
    EXPECT_FALSE(visible());
}

TEST_F(SmartFillErrorPresenterTest, ConnectButtonHidesAtOnceAndOpensTheExtensionPage)
{
    errors.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)));
    settle();
    // The click comes at 1000 ms, well inside the 4 s, so the hiding checked next is caused by the
    // click and not by the timer.
    fakes().time->advance(1000ms);
    ASSERT_TRUE(visible());
    window()->view()->actionButton()->click();
    EXPECT_FALSE(visible());
    EXPECT_EQ(fakes().recorder->descriptions().filter("open "),
              QStringList({"open " + GoogleSheetsBridgeInstaller::chromeWebStoreURL().toString()}));

    // The cancelled 4 s hide does not cut a later message short.
    fakes().time->advance(2500ms);
    // The new message starts at 1000 + 2500 = 3500 ms and has 1200 ms of its own: still there at
    // 4100, gone at 4700.
    hud.showFeedbackMessage("No Smart Source");
    settle();
    fakes().time->advance(600ms); // past the old hide at 4.0 s
    EXPECT_EQ(shownMessage(), "No Smart Source");
    fakes().time->advance(600ms);
    EXPECT_FALSE(visible());
}

TEST_F(SmartFillErrorPresenterTest, SmartFillErrorsBecomeHudMessagesAndFollowUps)
{
    using Error = SmartAIClientError;
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool preview;
        QString message;
        QStringList opened;
        // Rows that leave this out expect no sign-in window.
        int signInsShown = 0;
    };
    // An upgrade address is opened only when it is usable: spaces, a file scheme and a missing
    // address each lead to the sign-in window and another message instead. The last row goes
    // through the format handler yet expects Smart Fill Failed, so its text does not come from
    // that handler's Format Failed fallback.
    const Case cases[] = {
        {"auth", std::make_exception_ptr(Error::authRequired(401, "no token")), true, "Smart Auth Required", {}, 1},
        {"upgrade", std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "https://example.com/upgrade")), true,
         "Upgrade to Smart Veltra", {"open https://example.com/upgrade"}},
        {"upgrade address with spaces",
         std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "https://example.com/up grade")), true,
         "Smart Subscription Required", {}, 1},
        {"upgrade address that is not a web page",
         std::make_exception_ptr(Error::subscriptionRequired(402, "pay", "file:///etc/passwd")), true,
         "Smart Subscription Required", {}, 1},
        {"no upgrade address", std::make_exception_ptr(Error::subscriptionRequired(402, "pay", std::nullopt)), false,
         "Smart Subscription Required", {}, 1},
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
        // The rows share one presenter, recorder and log, so whatever the row before left behind
        // must go first, or the counts below would add up.
        fakes().recorder->clear();
        log.lines.clear();
        signInsShown = 0;
        if (c.preview)
            errors.handlePreviewError(c.error);
        else
            errors.handleFormatError(c.error);
        settle();
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_EQ(window()->state.style(), FeedbackStyle::smart);
        // The log prefix is the same for both handlers, even in the rows where the HUD says Format
        // Failed.
        EXPECT_EQ(log.lines.filter("Smart Fill Failed: ").size(), 1);
        fakes().time->advance(499ms);
        EXPECT_TRUE(fakes().recorder->descriptions().filter("open ").isEmpty());
        EXPECT_EQ(signInsShown, 0);
        fakes().time->advance(1ms);
        EXPECT_EQ(fakes().recorder->descriptions().filter("open "), c.opened);
        EXPECT_EQ(signInsShown, c.signInsShown);
        fakes().time->advance(2000ms);
    }
}

TEST_F(SmartFillErrorPresenterTest, LogLineCarriesTheErrorDescription)
{
    // No time passes before the check, so both handlers must log within the call, and in call
    // order.
    errors.handleFormatError(std::make_exception_ptr(SmartAIClientError::proxyStatus(503, "busy")));
    errors.handlePreviewError(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::selectSheetCellFirst)));
    EXPECT_EQ(log.lines, QStringList({"Smart Fill Failed: Smart Fill proxy failed with status 503. busy",
                                      "Smart Fill Failed: Select a Sheet Cell First"}));
}

TEST_F(SmartFillErrorPresenterTest, UpgradePageOpensEvenWhenTheMessageWasGated)
{
    setOperational(false);
    errors.handlePreviewError(
        std::make_exception_ptr(SmartAIClientError::subscriptionRequired(402, "pay", "https://example.com/u")));
    fakes().time->advance(500ms);
    // No window is even created, yet the page opens at the usual 500 ms, so the follow-up must not
    // depend on the message being shown.
    EXPECT_FALSE(window());
    EXPECT_EQ(fakes().recorder->descriptions(), QStringList({"open https://example.com/u"}));
}

} // namespace
