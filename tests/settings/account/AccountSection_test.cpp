/*
 * Drives the account and billing sections of the settings view against a scripted account API, in
 * which a call stays pending until the test answers or fails it. A typical test signs in, opens
 * the view, waits for the load to become pending, settles it, and then compares the model and the
 * cards' texts. Both cards draw on one model, so details fetched while one is shown also appear in
 * the other. Outcomes arrive through the event loop, which is why checks after an answer first
 * wait with eventually().
 */
#include "settings/SettingsViewTestFixture.h"

#include "settings/account/AccountCard.h"
#include "settings/account/AccountErrorRow.h"
#include "settings/account/BillingCard.h"
#include "settings/widgets/BusyButton.h"
#include "settings/widgets/ProgressSpinner.h"
#include "support/ShownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

using Error = SmartAccountAPIError;
using testsupport::ScriptedCall;
using testsupport::eventually;

namespace {

// The plan's code and its name differ, so a card that showed pro in place of Smart Pro would fail.
// The other defaults lead to the texts expected below: 42 used of a limit of 100 reads "42 / 100",
// and the reset instant reads "Feb 1, 2026".
SmartAccountInfo info(const QString& email = QStringLiteral("ann@example.com"), const QString& planName = QStringLiteral("Smart Pro"))
{
    SmartAccountInfo details;
    details.email = email;
    details.plan = QStringLiteral("pro");
    details.planName = planName;
    details.status = QStringLiteral("active");
    details.usedCredits = 42;
    details.creditLimit = 100;
    details.nextResetAt = QStringLiteral("2026-02-01T00:00:00Z");
    // The subscription carries a status of its own beside the account's. Both start as active, so
    // a test that must tell which one is shown has to change one or drop the subscription.
    details.subscription = SmartAccountInfo::Subscription{QStringLiteral("sub_1"), QStringLiteral("active"), false, std::nullopt};
    return details;
}

class AccountSectionTest : public testsupport::SettingsViewFixture {
protected:
    void SetUp() override
    {
        SettingsViewFixture::SetUp();
        // The expected texts, such as "Feb 1, 2026", are written for US English, so the default
        // locale is pinned rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process; left pinned, it would carry over into
        // tests that run later.
        QLocale::setDefault(QLocale::system());
        SettingsViewFixture::TearDown();
    }

    AccountSectionModel& model() { return view->accountModel(); }
    // Selects the section when it is not shown, and lets its new page come on screen.
    AccountCard& accountCard()
    {
        // The card pointer is null until its section has been selected. After a test has moved to
        // another section it should call this again instead of keeping the old reference, since
        // this check is what brings the section back.
        if (!view->accountCard()) {
            view->selectSection(SettingsSection::account);
            QCoreApplication::processEvents();
        }
        return *view->accountCard();
    }
    BillingCard& billingCard()
    {
        if (!view->billingCard()) {
            view->selectSection(SettingsSection::billing);
            QCoreApplication::processEvents();
        }
        return *view->billingCard();
    }
    testsupport::ScriptedAccountAPI& api() { return account.api; }
    // isVisibleTo() asks whether the widget would be visible if the view were, so the answer
    // reflects what the cards hide or show and not whether a window is on screen.
    bool shown(QWidget* widget) { return widget->isVisibleTo(view.get()); }
    // Signs in and answers the account load that follows.
    void signedInWithDetails(const SmartAccountInfo& details = info())
    {
        // Signing in comes before open(), so the view finds a session with a token to load for.
        // The same address goes into the session and the answer, which keeps the two consistent.
        account.signIn(details.email, QStringLiteral("tok-1"));
        open();
        accountCard();
        // The helper returns void because a failed ASSERT_TRUE leaves the function it stands in by
        // a plain return.
        ASSERT_TRUE(eventually([this] { return !api().pending().isEmpty(); }));
        api().pending().last()->answer(details);
        ASSERT_TRUE(eventually([this] { return model().smartAccountInfo.has_value(); }));
    }
    // The order is title, plan, status, credits, reset date, and tests index into it, so at(3) is
    // the credits text. Calling this also switches the view to the billing section if it is not
    // shown.
    QStringList billingValues()
    {
        BillingCard& card = billingCard();
        return {card.titleLabel->text(), card.planValue->text(), card.statusValue->text(), card.creditsValue->text(),
                card.resetsValue->text()};
    }
    // Selecting the text and pressing Backspace empties the field even when the new text is empty.
    // Real key events make the field report an edit by the user, which setText() would not do in
    // the same way.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST_F(AccountSectionTest, WithoutASessionTheCardsOfferOnlySignIn)
{
    open();
    AccountCard& card = accountCard();
    EXPECT_EQ(card.statusLabel->text(), "Not Signed In");
    EXPECT_EQ(card.emailLabel->text(), "No Smart account connected");
    EXPECT_TRUE(shown(card.signInButton));
    EXPECT_FALSE(shown(card.refreshButton));
    EXPECT_FALSE(shown(card.sessionArea)) << "no e-mail form, no Change Account, no Sign Out";
    card.signInButton->click();
    EXPECT_EQ(signInsOpened, 1);

    // An address without a token is not a session: the billing card shows the stored address but
    // still reports no subscription. It is stored before the billing section is first opened, so
    // the card finds it when it appears.
    platform::UserDefaults::standard().set("SmartAccountEmail", "ann@example.com");
    BillingCard& billing = billingCard();
    EXPECT_EQ(billing.titleLabel->text(), "No Smart subscription connected");
    EXPECT_EQ(billing.emailLabel->text(), "ann@example.com");
    EXPECT_FALSE(shown(billing.refreshButton));
    EXPECT_FALSE(shown(billing.detailsArea));
    // calls also keeps the calls already settled, unlike pending(), so an empty list proves that
    // no request was even started.
    EXPECT_TRUE(api().calls.empty()) << "nothing to load without a token";
}

TEST_F(AccountSectionTest, TheDetailsLoadOnceAndShowInBothCards)
{
    account.signIn("ann@example.com", "tok-1");
    open();
    BillingCard& billing = billingCard();
    // Opening the view and then the billing section must lead to one load between them, hence the
    // exact count instead of a check for some pending call.
    ASSERT_TRUE(eventually([this] { return api().pending().size() == 1; }));
    EXPECT_EQ(api().lastCall().arguments, QStringList{"tok-1"});
    EXPECT_TRUE(shown(billing.spinner));
    EXPECT_FALSE(shown(billing.refreshButton));
    EXPECT_EQ(billingValues(), (QStringList{"Loading...", "Loading...", "Loading...", "Loading...", "Loading..."}));

    api().lastCall().answer(info());
    ASSERT_TRUE(eventually([this] { return !model().isLoadingSmartAccount; }));
    // Title and plan both come from planName. The status active gains a capital, and the credits
    // join the used amount and the limit.
    EXPECT_EQ(billingValues(), (QStringList{"Smart Pro", "Smart Pro", "Active", "42 / 100", "Feb 1, 2026"}));
    EXPECT_EQ(billing.emailLabel->text(), "ann@example.com");
    EXPECT_TRUE(shown(billing.refreshButton));

    // Switching sections and showing the cards again reuses the details.
    accountCard();
    // Leaving for an unrelated section and reloading the draft settings are the steps that could
    // start a needless second load; the count of one afterwards covers both, as settled calls stay
    // in the list.
    view->selectSection(SettingsSection::queue);
    billingCard();
    view->reloadDraftSettings();
    QCoreApplication::processEvents();
    EXPECT_EQ(api().calls.size(), 1u);
    EXPECT_EQ(accountCard().statusLabel->text(), "Signed In");

    // Refresh fetches again; a failure then keeps the old values under the message.
    accountCard().refreshButton->click();
    // No wait is needed here, because the click starts the request before it returns.
    ASSERT_EQ(api().pending().size(), 1);
    api().lastCall().fail(Error::serverError(500, "down"));
    ASSERT_TRUE(eventually([this] { return model().smartAccountError.has_value(); }));
    EXPECT_EQ(accountCard().errorRow->message(), "Could not load account details. Please try again.");
    EXPECT_TRUE(shown(billingCard().errorRow));
    // A failed refresh leaves smartAccountInfo in place, so the credits stay readable beside the
    // error. With no earlier details the same failure would show Unavailable.
    EXPECT_EQ(billingValues().at(3), "42 / 100");
}

TEST_F(AccountSectionTest, TheServicesTextsShowAsTheyCameNotAsMarkup)
{
    // A QLabel left to detect the format itself would render the tags as bold text and drop them
    // from view. The name reaches both the title and the plan row, so both are checked.
    signedInWithDetails(info(QStringLiteral("ann@example.com"), QStringLiteral("<b>Team</b> & Co")));
    BillingCard& card = billingCard();
    EXPECT_EQ(testsupport::shownText(card.titleLabel), "<b>Team</b> & Co");
    EXPECT_EQ(testsupport::shownText(card.planValue), "<b>Team</b> & Co");
}

TEST_F(AccountSectionTest, TheBillingTextsFollowTheDetails)
{
    // The reset date is worked out in local time, so the zone is fixed for this test. tzset()
    // makes the C library read the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    // Each case starts from a fresh info(), so it differs from the defaults just in the fields its
    // lambda touches.
    const auto with = [](auto change) {
        SmartAccountInfo details = info();
        change(details);
        return details;
    };
    // A pending cancellation takes the place of the status text, and the account's status counts
    // when there is no subscription. "PAST due" becomes "Past Due", as each word is put in lower
    // case after its first capital. Without a limit the bare number is shown, with no grouping.
    // 02:00 at +05:00 is 21:00 UTC on the day before, hence Jan 31.
    const struct {
        const char* name;
        SmartAccountInfo details;
        QString status;
        QString credits;
        QString resets;
    } cases[] = {
        {"a subscription that ends", with([](auto& d) { d.subscription->cancelAtPeriodEnd = true; }), "Cancels at period end",
         "42 / 100", "Feb 1, 2026"},
        {"the subscription's status in words", with([](auto& d) { d.subscription->status = "PAST due"; d.subscription->cancelAtPeriodEnd.reset(); }),
         "Past Due", "42 / 100", "Feb 1, 2026"},
        {"no subscription: the account's status", with([](auto& d) { d.subscription.reset(); d.status = "trialing"; }), "Trialing",
         "42 / 100", "Feb 1, 2026"},
        {"no credit limit", with([](auto& d) { d.creditLimit.reset(); d.usedCredits = 1234567; }), "Active", "1234567",
         "Feb 1, 2026"},
        {"an instant east of UTC falls on the day before", with([](auto& d) { d.nextResetAt = "2026-02-01T02:00:00+05:00"; }),
         "Active", "42 / 100", "Jan 31, 2026"},
        {"fractions of a second do not parse", with([](auto& d) { d.nextResetAt = "2026-02-01T00:00:00.000Z"; }), "Active",
         "42 / 100", "Unavailable"},
        {"no reset date", with([](auto& d) { d.nextResetAt.reset(); }), "Active", "42 / 100", "Unavailable"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The details are put straight into the model, so this test needs neither a session nor an
        // API call; open() is there to create the view that owns the model.
        model().smartAccountInfo = c.details;
        EXPECT_EQ(model().accountStatusText(), c.status);
        EXPECT_EQ(model().creditUsageText(), c.credits);
        EXPECT_EQ(model().resetDateText(), c.resets);
    }
    // TZ belongs to the process as well, so it is removed again and the C library told to look
    // once more.
    qunsetenv("TZ");
    tzset();
}

TEST_F(AccountSectionTest, EveryFailureHasItsMessageAndThePlaceholdersSayUnavailable)
{
    // The statuses 401, 402 and 409 have texts of their own, while 503 and an exception of an
    // unrelated type share the general one. The text of otpFailed is passed on unchanged.
    const struct {
        std::function<void(ScriptedCall&)> fail;
        QString message;
    } cases[] = {
        {[](auto& call) { call.fail(Error::serverError(401, "x")); }, "Your Smart session is no longer valid. Please sign in again."},
        {[](auto& call) { call.fail(Error::serverError(402, "x")); }, "This account does not have an active Smart subscription."},
        {[](auto& call) { call.fail(Error::serverError(409, "x")); }, "That email is already used by another Smart account."},
        {[](auto& call) { call.fail(Error::serverError(503, "x")); }, "Could not load account details. Please try again."},
        {[](auto& call) { call.fail(Error::networkError("x")); }, "Network error. Please check your connection."},
        {[](auto& call) { call.fail(Error::otpFailed("Service says no.")); }, "Service says no."},
        {[](auto& call) { call.fail(Error::invalidURL()); }, "Invalid API URL."},
        {[](auto& call) { call.fail(Error::invalidResponse()); }, "Invalid server response."},
        {[](auto& call) { call.fail(std::runtime_error("x")); }, "Could not load account details. Please try again."},
    };
    account.signIn("ann@example.com", "tok-1");
    open();
    billingCard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // On the first pass this waits for the load that opening started, and on later passes for
        // the one begun by the refresh click that ends the loop body.
        ASSERT_TRUE(eventually([this] { return !api().pending().isEmpty(); }));
        c.fail(*api().pending().last());
        ASSERT_TRUE(eventually([this] { return !model().isLoadingSmartAccount; }));
        EXPECT_EQ(billingCard().errorRow->message(), c.message);
        // No load has succeeded in this test, so there are no earlier values to keep and every row
        // falls back to the placeholder.
        EXPECT_EQ(billingValues(), (QStringList{"Unavailable", "Unavailable", "Unavailable", "Unavailable", "Unavailable"}));
        EXPECT_TRUE(account.session.isSignedIn()) << "a refusal does not end the stored session";
        billingCard().refreshButton->click();
    }
}

TEST_F(AccountSectionTest, DetailsThatArriveForAnEarlierSessionAreDropped)
{
    account.signIn("ann@example.com", "tok-ann");
    open();
    accountCard();
    ASSERT_TRUE(eventually([this] { return api().pending().size() == 1; }));
    // This reference is used after a second call has been added, so scripted calls have to keep
    // their place in memory while the list grows.
    ScriptedCall& forAnn = *api().pending().first();

    // The new session starts its own load at once and does not wait for the unfinished one, so two
    // calls are pending together.
    account.signIn("bo@example.com", "tok-bo");
    ASSERT_TRUE(eventually([this] { return api().pending().size() == 2; }));
    ScriptedCall& forBo = *api().pending().last();
    EXPECT_EQ(forBo.arguments, QStringList{"tok-bo"});

    forAnn.answer(info("ann@example.com", "Ann's Plan"));
    // Nothing observable is expected to change, so there is no condition to wait for; running the
    // event loop gives the outdated answer its chance to do harm before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().smartAccountInfo) << "Ann's details are not shown over Bo's session";
    // The loading flag now belongs to Bo's request. If Ann's answer cleared it, the cards would
    // stop showing progress while Bo's details were still on their way.
    EXPECT_TRUE(model().isLoadingSmartAccount);
    forBo.answer(info("bo@example.com", "Bo's Plan"));
    ASSERT_TRUE(eventually([this] { return model().smartAccountInfo.has_value(); }));
    EXPECT_EQ(model().smartAccountInfo->planName, "Bo's Plan");
    EXPECT_EQ(accountCard().emailLabel->text(), "bo@example.com");
}

TEST_F(AccountSectionTest, AnEmailChangeSendsACodeToTheNewAddressThenConfirmsIt)
{
    signedInWithDetails();
    AccountCard& card = accountCard();
    card.changeEmailButton->click();
    EXPECT_TRUE(shown(card.openForm));
    EXPECT_EQ(card.newEmailField->text(), "ann@example.com");
    EXPECT_FALSE(shown(card.codeRow));

    type(card.newEmailField, " New@Example.COM ");
    card.sendCodeButton->click();
    EXPECT_TRUE(card.sendCodeButton->isBusy());
    EXPECT_FALSE(card.sendCodeButton->isEnabled());
    EXPECT_EQ(api().lastCall().arguments, (QStringList{"tok-1", "new@example.com"}));
    api().lastCall().succeed();
    ASSERT_TRUE(eventually([this] { return model().didRequestSmartEmailCode; }));
    EXPECT_EQ(card.newEmailField->text(), "new@example.com") << "the field shows the address as sent";
    EXPECT_EQ(card.sendCodeButton->labelText(), "Resend");
    EXPECT_TRUE(shown(card.codeRow));
    EXPECT_FALSE(card.updateEmailButton->isEnabled());

    // Resend clears the code typed so far.
    type(card.codeField, "111");
    card.sendCodeButton->click();
    api().lastCall().succeed();
    // didRequestSmartEmailCode is already true from the first request, so the end of the resend
    // can be seen just from the request flag.
    ASSERT_TRUE(eventually([this] { return !model().isRequestingSmartEmailCode; }));
    EXPECT_EQ(card.codeField->text(), "");

    // A refusal keeps the form as it is.
    type(card.codeField, " 654321 ");
    card.updateEmailButton->click();
    // The code is trimmed for the request, but the field keeps the blanks, as the check after the
    // refusal shows.
    EXPECT_EQ(api().lastCall().arguments, (QStringList{"tok-1", "new@example.com", "654321"}));
    api().lastCall().fail(Error::serverError(409, "taken"));
    ASSERT_TRUE(eventually([this] { return !model().isConfirmingSmartEmailChange; }));
    EXPECT_EQ(card.errorRow->message(), "That email is already used by another Smart account.");
    EXPECT_TRUE(shown(card.openForm));
    EXPECT_EQ(card.codeField->text(), " 654321 ");

    // The address the service confirms is stored, and the details load again.
    card.updateEmailButton->click();
    api().lastCall().answer(QStringLiteral("new@example.com"));
    // The name is checked because lastCall() is still the confirmation until its answer has been
    // handled and the reload begun.
    ASSERT_TRUE(eventually([this] { return !api().pending().isEmpty() && api().lastCall().name == "accountInfo"; }));
    EXPECT_EQ(platform::UserDefaults::standard().string("SmartAccountEmail"), QString("new@example.com"));
    EXPECT_FALSE(shown(card.openForm));
    EXPECT_FALSE(model().smartAccountError);
    EXPECT_TRUE(log.lines.contains("[SmartAccount] Email updated to new@example.com"));
}

TEST_F(AccountSectionTest, AConfirmationForAnEarlierSessionRenamesNothing)
{
    signedInWithDetails();
    AccountCard& card = accountCard();
    card.changeEmailButton->click();
    // The form starts with the current address filled in, so a code can be requested without
    // typing one.
    card.sendCodeButton->click();
    api().lastCall().succeed();
    ASSERT_TRUE(eventually([this] { return model().didRequestSmartEmailCode; }));
    type(card.codeField, "654321");
    card.updateEmailButton->click();
    ScriptedCall& confirmation = api().lastCall();

    account.signIn("bo@example.com", "tok-bo");
    ASSERT_TRUE(eventually([this] { return !model().isChangingSmartEmail; })) << "a session change closes the form";
    // The confirmation was requested with Ann's token but arrives in Bo's session. If it were
    // accepted, Ann's new address would be stored beside Bo's token.
    confirmation.answer(QStringLiteral("ann.new@example.com"));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::UserDefaults::standard().string("SmartAccountEmail"), QString("bo@example.com"));
}

TEST_F(AccountSectionTest, ChangeAccountSignsOutAndOpensTheSignInWindowSignOutOnlySignsOut)
{
    for (const bool changeAccount : {true, false}) {
        SCOPED_TRACE(changeAccount ? "Change Account" : "Sign Out");
        // The counters belong to the fixture and add up over the passes, so they start from zero
        // each time.
        signInsOpened = signOutsReported = 0;
        signedInWithDetails();
        AccountCard& card = accountCard();
        (changeAccount ? card.changeAccountButton : card.signOutButton)->click();
        EXPECT_EQ(signOutsReported, 1);
        EXPECT_EQ(signInsOpened, changeAccount ? 1 : 0);
        // These checks follow the click without a wait: the session, the model and the card change
        // within the click itself.
        EXPECT_FALSE(account.session.isSignedIn());
        EXPECT_EQ(card.statusLabel->text(), "Not Signed In");
        EXPECT_FALSE(model().smartAccountInfo);
        EXPECT_FALSE(shown(card.sessionArea));
        // The stored address goes later than the session. Waiting for that here also keeps the
        // removal from overlapping with the next pass, which stores the same address again.
        ASSERT_TRUE(eventually([] { return !platform::UserDefaults::standard().contains("SmartAccountEmail"); }));
    }
}

TEST_F(AccountSectionTest, ManageBillingOpensOnlyAWebAddress)
{
    // The https address is handed on to be opened, while file: and javascript: addresses count as
    // an invalid response. The success case stands first, so its missing message does not depend
    // on an earlier one being cleared.
    const struct {
        std::function<void(ScriptedCall&)> answer;
        QList<QUrl> opened;
        std::optional<QString> message;
    } cases[] = {
        {[](auto& call) { call.answer(QUrl("https://billing.example.com/p")); }, {QUrl("https://billing.example.com/p")}, std::nullopt},
        {[](auto& call) { call.answer(QUrl("file:///etc/passwd")); }, {}, QStringLiteral("Invalid server response.")},
        {[](auto& call) { call.answer(QUrl("javascript:alert(1)")); }, {}, QStringLiteral("Invalid server response.")},
        {[](auto& call) { call.fail(Error::serverError(402, "none")); }, {},
         QStringLiteral("This account does not have an active Smart subscription.")},
    };
    signedInWithDetails();
    BillingCard& card = billingCard();
    for (const auto& c : cases) {
        openedURLs.clear();
        card.manageBillingButton->click();
        EXPECT_TRUE(card.manageBillingButton->isBusy());
        EXPECT_FALSE(card.manageBillingButton->isEnabled());
        // The last call would still be the account load if the click had sent nothing, so its name
        // is checked before it is answered.
        ASSERT_EQ(api().lastCall().name, "billingPortalURL");
        c.answer(api().lastCall());
        ASSERT_TRUE(eventually([this] { return !model().isOpeningBillingPortal; }));
        EXPECT_EQ(openedURLs, c.opened);
        EXPECT_EQ(model().smartAccountError, c.message);
        EXPECT_TRUE(card.manageBillingButton->isEnabled());
    }
}
