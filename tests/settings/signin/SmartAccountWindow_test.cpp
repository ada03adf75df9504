/*
 * Exercises the sign-in window from its hidden start to sign-out by typing into its fields,
 * clicking its buttons and settling the scripted API calls that result. The view model moves from
 * signedOut through sendingOTP, otpSent and verifying to signedIn, and the view shows the step
 * that fits the state. The token lies in a fake keyring and the address in the user defaults, both
 * of which outlast a single window. What a test wants to be stored at the start must therefore be
 * there before open() is called.
 */
#include "settings/ScriptedAccountAPI.h"
#include "settings/SettingsViewTestFixture.h"

#include "settings/widgets/BusyButton.h"
#include "settings/signin/SmartAccountView.h"
#include "settings/signin/SmartAccountViewModel.h"
#include "settings/signin/SmartAccountWindowController.h"
#include "support/ShownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

using platform::UserDefaults;
using platform::fake::FakeSecretService;
using State = SmartAccountState;
using testsupport::eventually;

namespace {

constexpr auto service = "com.vendrigal.secure";
constexpr auto tokenKey = "smartAccountToken";

class SmartAccountWindowTest : public ::testing::Test {
protected:
    // Makes the account side and the window; a session seeded before is read at once.
    void open()
    {
        // The account is built here and not with the fixture, so a test can first fill the keyring
        // and the defaults, and a loop can build a new one for each case.
        account.emplace();
        controller = std::make_unique<SmartAccountWindowController>(account->api, account->session);
        // The controller is made before the session has finished loading, so the view model has to
        // catch up when it does. Tests that start signed in therefore still wait for the state.
        ASSERT_TRUE(eventually([this] { return account->session.isLoaded(); }));
    }
    SmartAccountViewModel& model() { return controller->viewModel; }
    SmartAccountView& view() { return *controller->view(); }
    testsupport::ScriptedAccountAPI& api() { return account->api; }
    FakeSecretService& secrets() { return *env.fakes.secrets; }
    // Reads the keyring itself and not the session's copy, so a test can tell what was really
    // stored from what the session believes.
    std::optional<QByteArray> storedToken() const { return env.fakes.secrets->item(service, tokenKey); }
    bool shown(QWidget* widget) { return widget->isVisibleTo(&view()); }

    // Types an address and gets a code sent for it.
    void reachCodeStep(const QString& email = QStringLiteral("ann@example.com"))
    {
        // The address is typed into the e-mail step, so the window must be in that step, as it is
        // after open() or after Back.
        type(view().emailField, email);
        view().sendCodeButton->click();
        api().lastCall().answer(SmartOTPResponse{true, std::nullopt});
        ASSERT_TRUE(eventually([this] { return model().state == State::otpSent; }));
    }
    void typeCode(const QString& code) { type(view().codeField, code); }
    // Replaces a field's text as the user would, key by key.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    static void pressReturn(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Return); }
    // When email is left out, the answer names no address and the view model has to fall back on
    // the one the user typed.
    static SmartVerifyResponse accepted(const QString& token, std::optional<QString> email = std::nullopt)
    {
        return SmartVerifyResponse{true, token, std::move(email), QStringLiteral("pro"), std::nullopt};
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment env;
    testsupport::LogCapture log;
    std::optional<testsupport::AccountTestBed> account;
    // Declared last and so destroyed first, while the account whose API and session it was given
    // still exists. Loops that rebuild the window reset the two in the same order.
    std::unique_ptr<SmartAccountWindowController> controller;
};

} // namespace

TEST_F(SmartAccountWindowTest, TheWindowIsASmallFixedWindowMadeHidden)
{
    open();
    EXPECT_EQ(controller->window()->windowTitle(), "Smart Account");
    EXPECT_EQ(controller->window()->size(), QSize(340, 320));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(controller->window()->minimumSize(), controller->window()->maximumSize());
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(SmartAccountWindowTest, TheWindowStartsFromTheStoredSession)
{
    // The token alone decides the state: an address without one is signed out, and a token of two
    // blanks is signed in. The address merely adds the line that names the account.
    const struct {
        const char* name;
        std::optional<QByteArray> token;
        std::optional<QString> email;
        State state;
        std::optional<QString> signedInLine;
    } cases[] = {
        {"nothing stored", std::nullopt, QStringLiteral("ann@example.com"), State::signedOut, std::nullopt},
        {"a blank token still counts", QByteArray("  "), QStringLiteral("ann@example.com"), State::signedIn,
         QStringLiteral("Signed in as ann@example.com")},
        {"a token without an e-mail", QByteArray("tok"), std::nullopt, State::signedIn, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        account.reset();
        // The fake keyring and the defaults live as long as the fixture, so whatever the previous
        // case stored has to be removed or overwritten.
        secrets().remove(service, tokenKey);
        if (c.token)
            secrets().setItem(service, tokenKey, *c.token);
        if (c.email)
            UserDefaults::standard().set("SmartAccountEmail", *c.email);
        else
            UserDefaults::standard().remove("SmartAccountEmail");
        open();
        ASSERT_TRUE(eventually([&] { return model().state == c.state; }));
        EXPECT_EQ(shown(view().signedInStep), c.state == State::signedIn);
        EXPECT_EQ(shown(view().emailStep), c.state == State::signedOut);
        EXPECT_EQ(shown(view().signedInEmailLabel), c.signedInLine.has_value());
        if (c.signedInLine)
            EXPECT_EQ(view().signedInEmailLabel->text(), *c.signedInLine);
        EXPECT_EQ(view().subtitleLabel->text(),
                  c.state == State::signedIn ? "Smart Fill is ready" : "Sign in with your purchase email");
    }
}

TEST_F(SmartAccountWindowTest, AnAddressOfBlanksSendsNothing)
{
    open();
    type(view().emailField, "   ");
    EXPECT_FALSE(view().sendCodeButton->isEnabled());
    // Return reaches the view model even while the button is disabled, so the check for a blank
    // address cannot rest on the button alone.
    pressReturn(view().emailField);
    EXPECT_EQ(model().errorMessage, "Please enter your email.");
    EXPECT_TRUE(shown(view().errorRow));
    EXPECT_EQ(view().errorLabel->text(), "Please enter your email.");
    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_TRUE(api().calls.empty());
}

TEST_F(SmartAccountWindowTest, ACodeRequestShowsProgressThenItsOutcome)
{
    using Error = SmartAccountAPIError;
    // A message that comes with a successful answer is ignored, and one that comes with a refusal
    // is shown as it is. A refusal without a message gets a fixed text, as does an error of an
    // unrelated type.
    const struct {
        const char* name;
        std::function<void(testsupport::ScriptedCall&)> answer;
        State state;
        std::optional<QString> error;
    } cases[] = {
        {"sent", [](auto& call) { call.answer(SmartOTPResponse{true, QStringLiteral("ignored")}); }, State::otpSent, std::nullopt},
        {"refused with a message", [](auto& call) { call.answer(SmartOTPResponse{false, QStringLiteral("Unknown buyer.")}); },
         State::signedOut, QStringLiteral("Unknown buyer.")},
        {"refused without one", [](auto& call) { call.answer(SmartOTPResponse{false, std::nullopt}); }, State::signedOut,
         QStringLiteral("Could not send code.")},
        {"429", [](auto& call) { call.fail(Error::serverError(429, "slow down")); }, State::signedOut,
         QStringLiteral("Too many attempts. Please try again later.")},
        {"500", [](auto& call) { call.fail(Error::serverError(500, "boom")); }, State::signedOut,
         QStringLiteral("Server error. Please try again.")},
        {"no connection", [](auto& call) { call.fail(Error::networkError("refused")); }, State::signedOut,
         QStringLiteral("Network error. Please check your connection.")},
        {"a service message", [](auto& call) { call.fail(Error::otpFailed("Code expired.")); }, State::signedOut,
         QStringLiteral("Code expired.")},
        {"a bad address setting", [](auto& call) { call.fail(Error::invalidURL()); }, State::signedOut, QStringLiteral("Invalid API URL.")},
        {"a bad answer", [](auto& call) { call.fail(Error::invalidResponse()); }, State::signedOut,
         QStringLiteral("Invalid server response.")},
        {"anything else", [](auto& call) { call.fail(std::runtime_error("x")); }, State::signedOut,
         QStringLiteral("An error occurred. Please try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        account.reset();
        open();
        type(view().emailField, " Ann@Example.com ");
        pressReturn(view().emailField);
        EXPECT_EQ(model().state, State::sendingOTP);
        EXPECT_TRUE(view().sendCodeButton->isBusy());
        EXPECT_FALSE(view().sendCodeButton->isEnabled());
        ASSERT_EQ(api().names(), QStringList{"requestOTP"});
        // The address is trimmed for the request but keeps its capitals; lower case comes in
        // later, when the session is stored.
        EXPECT_EQ(api().lastCall().arguments, QStringList{"Ann@Example.com"});

        c.answer(api().lastCall());
        // Waits for the sending state to end and not for the expected state, so a wrong outcome
        // shows up as a clear mismatch in the next check instead of a timeout.
        ASSERT_TRUE(eventually([&] { return model().state != State::sendingOTP; }));
        EXPECT_EQ(model().state, c.state);
        EXPECT_EQ(model().errorMessage, c.error);
        EXPECT_EQ(shown(view().codeStep), c.state == State::otpSent);
        EXPECT_EQ(model().email, " Ann@Example.com ") << "the typed address is kept";
        if (c.state == State::otpSent) {
            EXPECT_EQ(view().codeEmailLabel->text(), " Ann@Example.com ");
            EXPECT_EQ(view().subtitleLabel->text(), "Enter the verification code sent to your email");
            EXPECT_FALSE(view().verifyButton->isEnabled()) << "no code typed yet";
        }
    }
}

TEST_F(SmartAccountWindowTest, AVerifiedCodeStoresTheSessionAndShowsTheAddress)
{
    open();
    reachCodeStep(QStringLiteral(" Ann.Lee@Example.COM "));
    typeCode(QStringLiteral(" 123456 "));
    pressReturn(view().codeField);
    EXPECT_EQ(model().state, State::verifying);
    EXPECT_TRUE(view().verifyButton->isBusy());
    // Both values are sent without the blanks around them, and the address keeps its capitals here
    // too.
    EXPECT_EQ(api().lastCall().arguments, (QStringList{"Ann.Lee@Example.COM", "123456"}));

    // Without an address in the answer, the typed one is stored, trimmed and in lower case.
    api().lastCall().answer(accepted(QStringLiteral(" tok-1 ")));
    ASSERT_TRUE(eventually([this] { return model().state == State::signedIn; }));
    // The token is opaque to the client, so its blanks are kept, in contrast to the typed address
    // and code, which are trimmed.
    EXPECT_EQ(storedToken(), QByteArray(" tok-1 ")) << "stored exactly as received";
    EXPECT_EQ(UserDefaults::standard().string("SmartAccountEmail"), QString("ann.lee@example.com"));
    EXPECT_EQ(view().signedInEmailLabel->text(), "Signed in as ann.lee@example.com");
    // The typed address and code are wiped once the session exists, so signing out later leads
    // back to empty fields.
    EXPECT_EQ(model().email, "");
    EXPECT_EQ(model().otpCode, "");
    EXPECT_TRUE(account->session.isSignedIn());
    // The token is a credential, so each line captured in the log is searched for it.
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("tok-1")) << line.toStdString();
}

TEST_F(SmartAccountWindowTest, EveryTitleShowsItsAmpersandAndNoneIsAMnemonic)
{
    open();
    reachCodeStep();
    // The busy button draws its title in a child label, so both the label and the button's own
    // text have to show the ampersand.
    const QList<QLabel*> verifyLabels = view().verifyButton->findChildren<QLabel*>();
    ASSERT_EQ(verifyLabels.size(), 1);
    EXPECT_EQ(testsupport::shownText(verifyLabels.first()), "Verify & Sign In");
    EXPECT_EQ(testsupport::shownText(view().verifyButton), "Verify & Sign In");
    // Qt takes a single & in a button's text as the mark of a mnemonic and derives a shortcut from
    // it, so an empty shortcut shows that none was read that way. A label does the same when it
    // has a buddy.
    for (QAbstractButton* button : view().findChildren<QAbstractButton*>())
        EXPECT_TRUE(button->shortcut().isEmpty()) << testsupport::shownText(button).toStdString();
    for (QLabel* label : view().findChildren<QLabel*>())
        EXPECT_EQ(label->buddy(), nullptr) << label->text().toStdString();
}

TEST_F(SmartAccountWindowTest, ARefusedCodeKeepsTheCodeStep)
{
    // An answer that says ok but brings no token cannot start a session, so it is treated as a
    // refusal, with "Invalid code." as the fallback text.
    const struct {
        const char* name;
        std::function<void(testsupport::ScriptedCall&)> answer;
        QString error;
    } cases[] = {
        {"refused with a message", [](auto& call) { call.answer(SmartVerifyResponse{false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Wrong code.")}); },
         QStringLiteral("Wrong code.")},
        {"ok without a token", [](auto& call) { call.answer(SmartVerifyResponse{true, std::nullopt, QStringLiteral("a@b.c"), std::nullopt, std::nullopt}); },
         QStringLiteral("Invalid code.")},
        {"a refusal as an error", [](auto& call) { call.fail(SmartAccountAPIError::otpFailed("Code expired.")); },
         QStringLiteral("Code expired.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        account.reset();
        open();
        reachCodeStep();
        typeCode(QStringLiteral("999"));
        view().verifyButton->click();
        c.answer(api().lastCall());
        ASSERT_TRUE(eventually([this] { return model().state == State::otpSent; }));
        EXPECT_EQ(model().errorMessage, c.error);
        // The refused code stays in place, so the user can correct it without typing it all again.
        EXPECT_EQ(model().otpCode, "999");
        EXPECT_FALSE(storedToken());
    }
}

TEST_F(SmartAccountWindowTest, ATokenTheKeyringRefusesIsNoSignIn)
{
    open();
    reachCodeStep();
    typeCode(QStringLiteral("123456"));
    // The service accepts the code, but the keyring refuses to store the token that comes with it.
    secrets().failCalls(FakeSecretService::Call::store, 4, QStringLiteral("locked"));
    view().verifyButton->click();
    api().lastCall().answer(accepted(QStringLiteral("tok-1"), QStringLiteral("ann@example.com")));
    ASSERT_TRUE(eventually([this] { return model().errorMessage.has_value(); }));
    EXPECT_EQ(model().errorMessage, "Your sign-in could not be saved. Please try again.");
    // Unlike a refused code, this leads back to the e-mail step, from which a new code can be
    // requested.
    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_EQ(model().email, "ann@example.com") << "the address stays for another try";
    EXPECT_FALSE(account->session.isSignedIn());
    // The address must not be stored when the token was not, or the defaults would name an account
    // that has no session.
    EXPECT_FALSE(UserDefaults::standard().contains("SmartAccountEmail"));
}

TEST_F(SmartAccountWindowTest, TheNewestRequestDecidesWhatTheWindowShowsAndASignInIsNeverLost)
{
    const struct {
        const char* name;
        bool firstSucceedsFirst;
    } orders[] = {{"the success answers first", true}, {"the refusal answers first", false}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        controller.reset();
        account.reset();
        // The previous order left its token in the keyring, and with it the window would open
        // already signed in.
        secrets().remove(service, tokenKey);
        open();
        reachCodeStep();
        typeCode(QStringLiteral("123456"));
        // Return pressed twice: the second check of the same code is refused by the service.
        pressReturn(view().codeField);
        pressReturn(view().codeField);
        // The second Return is not swallowed while the first check is running, so two calls with
        // the same code are under way, oldest first.
        ASSERT_EQ(api().pending().size(), 2);
        testsupport::ScriptedCall& first = *api().pending()[0];
        testsupport::ScriptedCall& second = *api().pending()[1];
        const auto refuse = [&] { second.fail(SmartAccountAPIError::otpFailed("Code already used.")); };
        const auto accept = [&] { first.answer(accepted(QStringLiteral("tok-1"), QStringLiteral("ann@example.com"))); };
        // If the success comes first, the later refusal must not undo it. If the refusal comes
        // first, the window goes back to the code step until the older success arrives and signs
        // in after all.
        if (order.firstSucceedsFirst) {
            accept();
            ASSERT_TRUE(eventually([this] { return model().state == State::signedIn; }));
            refuse();
        } else {
            refuse();
            ASSERT_TRUE(eventually([this] { return model().state == State::otpSent; }));
            accept();
        }
        ASSERT_TRUE(eventually([this] { return model().state == State::signedIn; }));
        // In the first order the state is already signedIn when the refusal is sent, so the wait
        // above ends at once; this lets the refusal be handled before the final checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(model().state, State::signedIn);
        EXPECT_FALSE(model().errorMessage);
        EXPECT_FALSE(shown(view().errorRow));
        EXPECT_EQ(storedToken(), QByteArray("tok-1"));
    }
}

TEST_F(SmartAccountWindowTest, AnAnswerToACodeTheUserLeftNoLongerChangesTheWindow)
{
    open();
    reachCodeStep();
    typeCode(QStringLiteral("111111"));
    view().verifyButton->click();
    testsupport::ScriptedCall& stale = api().lastCall();
    // Back changes the state and clears the code within the click, although the check is still
    // unanswered.
    view().backButton->click();
    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_EQ(model().otpCode, "");

    // A refusal that comes after Back leaves the e-mail step alone.
    stale.fail(SmartAccountAPIError::otpFailed("Wrong code."));
    QCoreApplication::processEvents();
    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_FALSE(model().errorMessage);

    // A sign-in that succeeds after the user asked for a new code keeps its session; the window stays
    // with the new code's step.
    reachCodeStep();
    typeCode(QStringLiteral("333333"));
    view().verifyButton->click();
    testsupport::ScriptedCall& older = api().lastCall();
    view().resendButton->click();
    EXPECT_EQ(model().state, State::sendingOTP);
    // The resend has replaced this check as the request the window follows. The token is still
    // valid, so the session is stored, but the state stays with the resend.
    older.answer(accepted(QStringLiteral("tok-old"), QStringLiteral("ann@example.com")));
    ASSERT_TRUE(eventually([this] { return account->session.isSignedIn(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model().state, State::sendingOTP);
    EXPECT_EQ(storedToken(), QByteArray("tok-old"));
    // The next showing follows the stored session.
    controller->showWindow();
    EXPECT_EQ(model().state, State::signedIn);
}

TEST_F(SmartAccountWindowTest, SigningOutEmptiesTheWindowAndEndsTheSession)
{
    secrets().setItem(service, tokenKey, "tok-1");
    UserDefaults::standard().set("SmartAccountEmail", "ann@example.com");
    open();
    ASSERT_TRUE(eventually([this] { return model().state == State::signedIn; }));
    int reported = 0;
    // Connected before the click, because the signal is sent while the click is being handled.
    QObject::connect(&model(), &SmartAccountViewModel::signedOut, [&] { ++reported; });
    view().signOutButton->click();

    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(model().statusMessage, "Signed Out");
    EXPECT_TRUE(shown(view().statusRow));
    EXPECT_EQ(view().statusLabel->text(), "Signed Out");
    EXPECT_EQ(view().emailField->text(), "");
    EXPECT_FALSE(account->session.isSignedIn()) << "at once, before the keyring answers";
    // The keyring and the defaults are emptied later than the session, so both are waited for
    // together.
    EXPECT_TRUE(eventually([this] {
        return !storedToken().has_value() && !UserDefaults::standard().contains("SmartAccountEmail");
    }));
}

TEST_F(SmartAccountWindowTest, ShowingTheWindowFollowsTheStoredSessionAndClearsTheMessages)
{
    open();
    reachCodeStep();
    typeCode(QStringLiteral("12"));
    // The message is set directly on the model, which saves a refused request and leaves the state
    // at otpSent.
    model().errorMessage = QStringLiteral("Wrong code.");
    controller->showWindow();
    EXPECT_EQ(model().state, State::otpSent) << "the code step comes back as it was";
    EXPECT_EQ(view().codeField->text(), "12");
    EXPECT_FALSE(model().errorMessage);
    EXPECT_TRUE(controller->window()->isVisible());

    // Signed in elsewhere (the window's copy follows the session notification).
    account->signIn(QStringLiteral("bo@example.com"), QStringLiteral("tok-2"));
    controller->showWindow();
    EXPECT_EQ(model().state, State::signedIn);
    EXPECT_EQ(view().signedInEmailLabel->text(), "Signed in as bo@example.com");

    // Signed out in the settings window: this window keeps its state until it is shown again.
    account->session.signOut();
    // The window does not react to the sign-out itself, so its state and the session disagree
    // until showWindow() brings them together.
    EXPECT_EQ(model().state, State::signedIn);
    controller->showWindow();
    EXPECT_EQ(model().state, State::signedOut);
    EXPECT_FALSE(model().signedInEmail);
}

TEST_F(SmartAccountWindowTest, ResendShowsTheEmailStepUntilTheNewCodeIsOut)
{
    open();
    reachCodeStep();
    typeCode(QStringLiteral("12"));
    // A resend uses the same sending state as a first request, which is why the e-mail step and
    // its busy button come back. The half-typed code is dropped at once, as it belonged to the
    // earlier message.
    view().resendButton->click();
    EXPECT_EQ(model().state, State::sendingOTP);
    EXPECT_EQ(model().otpCode, "");
    EXPECT_TRUE(shown(view().emailStep));
    EXPECT_TRUE(view().sendCodeButton->isBusy());
    api().lastCall().answer(SmartOTPResponse{true, std::nullopt});
    ASSERT_TRUE(eventually([this] { return model().state == State::otpSent; }));
    EXPECT_EQ(view().codeField->text(), "");
}
